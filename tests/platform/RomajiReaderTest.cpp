// Romaji typed letter by letter becomes kana at the end of each syllable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/RomajiReader.h"

namespace {

// Feeds `typed` one character at a time (as keys arrive), then Enter's flush; gives each piece
// of kana in the script asked for, joined with "|".
std::string Read(const std::string& typed, bool katakana = false) {
    kf::RomajiReader reader;
    std::string out;
    auto add = [&](const std::vector<kf::RomajiReader::Kana>& pieces) {
        for (const auto& k : pieces)
            out += (out.empty() ? "" : "|") + (katakana ? k.katakana : k.hiragana);
    };
    for (char c : typed)
        add(reader.Feed(std::string(1, c)));
    add(reader.Flush());
    return out;
}

TEST(RomajiReader, SyllablesEndWhereTheKeyboardMeansThem) {
    struct Case {
        const char* typed;
        const char* kana;
    } cases[] = {
        {"neko", "ね|こ"},
        {"shi", "し"},
        {"si", "し"},
        {"tsu", "つ"},
        {"tu", "つ"},
        {"chi", "ち"},
        {"ti", "ち"},
        {"fu", "ふ"},
        {"hu", "ふ"},
        {"kya", "きゃ"},
        {"sya", "しゃ"},
        {"ja", "じゃ"},
        {"jya", "じゃ"},
        {"kitte", "き|っ|て"},
        {"kippu", "き|っ|ぷ"},
        {"na", "な"},
        {"nna", "ん|あ"},
        {"n'a", "ん|あ"},
        {"kanji", "か|ん|じ"},
        {"hon", "ほ|ん"},
        {"konnnichiha", "こ|ん|に|ち|は"},
        {"nya", "にゃ"},
        {"KO", "こ"},
        {"wo", "を"},
        {"k", ""},
        {"ky", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.typed), c.kana) << c.typed;
}

TEST(RomajiReader, KatakanaAndTheLongVowelMark) {
    EXPECT_EQ(Read("ko-hi-", true), "コ|ー|ヒ|ー");
    EXPECT_EQ(Read("kitte", true), "キ|ッ|テ");
    EXPECT_EQ(Read("chokore-to", true), "チョ|コ|レ|ー|ト");
}

TEST(RomajiReader, KanaFromAnInputMethodPassesThroughAndEndsAPendingN) {
    kf::RomajiReader reader;
    EXPECT_TRUE(reader.Feed("n").empty());
    auto pieces = reader.Feed("ねコ");
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].hiragana, "ん");
    EXPECT_EQ(pieces[1], (kf::RomajiReader::Kana{"ね", "ね"}));
    EXPECT_EQ(pieces[2], (kf::RomajiReader::Kana{"コ", "コ"}));
}

TEST(RomajiReader, BackspaceTakesThePendingLetterAndASlipIsDropped) {
    kf::RomajiReader reader;
    EXPECT_TRUE(reader.Feed("ky").empty());
    EXPECT_TRUE(reader.EraseBack());
    EXPECT_EQ(reader.Pending(), "k");
    auto pieces = reader.Feed("a");
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].hiragana, "か");
    EXPECT_FALSE(reader.EraseBack());
    // Letters that start no syllable do not block the ones after them.
    EXPECT_EQ(Read("bne"), "ね");
    EXPECT_EQ(Read("vbcne"), "ね");
}

}  // namespace
