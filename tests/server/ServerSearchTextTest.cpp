// The comparison form of catalogue search text, for the letters the wire tests do not reach.
#include <gtest/gtest.h>

#include "SearchText.h"

namespace kanafall::test {
namespace {

using kanafall::server::SearchText;

TEST(ServerSearchTextTest, FoldLowersCapitalsAndNarrowsFullWidthForms) {
    struct Case {
        const char* text;
        const char* folded;
    };
    for (const auto& c : std::vector<Case>{
             {"Song Words", "song words"},
             {"ŁÓDŹ ĽUBICA ŸVES Ĳ", "łódź ľubica ÿves ĳ"},  // Latin Extended-A pairs both ways round
             {"ΑΘΗΝΑ ΣΟΦΙΑ", "αθηνα σοφια"},
             {"МОСКВА ЁЖ Ђ", "москва ёж ђ"},
             {"ＡＢＣ１２３！ｘｙｚ", "abc123!xyz"},
             {"×÷ßıſ", "×÷ßıſ"},  // no case partner, or none of the simple kind
             {"カフェ　ねこ", "カフェ　ねこ"},
             {"A\xff\xfe"
              "B\xe3\x81",
              "a\xff\xfe"
              "b\xe3\x81"},  // broken UTF-8 is kept, byte for byte
         }) {
        EXPECT_EQ(SearchText::Fold(c.text), c.folded) << c.text;
    }
}

TEST(ServerSearchTextTest, TrimTakesOnlySurroundingSpaces) {
    struct Case {
        const char* text;
        const char* trimmed;
    };
    for (const auto& c : std::vector<Case>{
             {"  song\t", "song"},
             {"\u3000カフェ\u3000", "カフェ"},
             {"\u00a0on stage ", "on stage"},
             {" \u3000 ", ""},
             {"", ""},
             {"a\u3000b", "a\u3000b"},
             {"\xe3\x80", "\xe3\x80"},  // a cut-off ideographic space is not a space
         }) {
        EXPECT_EQ(SearchText::Trim(c.text), c.trimmed) << c.text;
    }
}

}  // namespace
}  // namespace kanafall::test
