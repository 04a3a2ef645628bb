// Typed text read against the words in play: which word, which blocks, what is still pending.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/RomajiReader.h"

namespace {

using Units = std::vector<std::string>;

// The units of the blocks the reading selects, joined, with the word's index ("-" for none)
// and any pending letters: "1:ねこ", "0:ね+k", "-".
std::string Selected(const std::vector<Units>& words, const Units& field, const std::string& typed) {
    kf::RomajiReader::Reading r = kf::RomajiReader::Read(words, field, typed);
    if (r.word == kf::RomajiReader::NONE) return "-";
    std::string out = std::to_string(r.word) + ":";
    for (std::size_t b : r.blocks)
        out += field.at(b);
    if (!r.pending.empty()) out += "+" + r.pending;
    return out;
}

TEST(RomajiReader, TheWordTheTextGoesOnToSpellIsRead) {
    const std::vector<Units> words{{"か", "な"}, {"か", "ん", "な"}, {"パ", "ン"}, {"ぱ", "ん", "だ"}};
    const Units field{"か", "ん", "な", "ぱ", "ん", "だ", "パ", "ン"};
    struct Case {
        const char* typed;
        const char* selected;
    } cases[] = {
        {"k", "0:+k"},
        {"ka", "0:か"},
        {"kan", "1:かん"},   // かん is written whole; かな only begun
        {"kana", "0:かな"},  // whole beats further
        {"kann", "1:かん"},  // nn is ん whole; n then the start of な would wait
        {"kanna", "1:かんな"},
        {"kannna", "1:かんな"},
        {"kan'na", "1:かんな"},
        {"pa", "2:パ"},  // both start so: the earlier word
        {"pan", "2:パン"},
        {"pand", "3:ぱん+d"},
        {"panda", "3:ぱんだ"},
        {"ぱん", "2:パン"},  // kana typed as kana: both scripts read the same
        {"パンダ", "3:ぱんだ"},
        {"KANA", "0:かな"},
        {"ka na", "0:かな"},
        {"ｋａｎａ", "0:かな"},
        {"kx", "-"},
        {"ne", "-"},
        {"", "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Selected(words, field, c.typed), c.selected) << c.typed;
}

TEST(RomajiReader, AWordIsReadOnlyWhenTheFieldHoldsAllItsUnits) {
    // Two of こ are needed for ここ; the second word is read instead while one is missing.
    EXPECT_EQ(Selected({{"こ", "こ"}, {"こ", "ね"}}, {"こ", "ね"}, "ko"), "1:こ");
    EXPECT_EQ(Selected({{"こ", "こ"}, {"こ", "ね"}}, {"こ", "ね", "こ"}, "koko"), "0:ここ");
    EXPECT_EQ(Selected({{"こ", "こ"}}, {"こ"}, "ko"), "-");
    // The first block of a unit in the field's order is taken, each block once.
    kf::RomajiReader::Reading r = kf::RomajiReader::Read({{"こ", "こ"}}, {"ね", "こ", "コ", "こ"}, "koko");
    EXPECT_EQ(r.blocks, (std::vector<std::size_t>{1, 3}));
    EXPECT_TRUE(r.whole);
}

TEST(RomajiReader, UnitsAreSelectedWhenTheirKanaAreWrittenWhole) {
    struct Case {
        Units word;
        const char* typed;
        const char* selected;
    } cases[] = {
        {{"きっ", "て"}, "ki", "0:"},  // き alone is not the unit きっ
        {{"きっ", "て"}, "kit", "0:+t"},
        {{"きっ", "て"}, "kitt", "0:きっ+t"},
        {{"きっ", "て"}, "kitte", "0:きって"},
        {{"きっ", "て"}, "kittte", "-"},
        {{"コー", "ヒー"}, "ko", "0:"},
        {{"コー", "ヒー"}, "koo", "0:コー"},
        {{"コー", "ヒー"}, "kou", "0:コー"},
        {{"コー", "ヒー"}, "ko-", "0:コー"},
        {{"コー", "ヒー"}, "kō", "0:コー"},
        {{"コー", "ヒー"}, "ko\u0304hi\u0304", "0:コーヒー"},
        {{"コー", "ヒー"}, "kohi", "-"},
        {{"サ", "ン", "ド", "イッ", "チ"}, "sandoit", "0:サンド+t"},
        {{"サ", "ン", "ド", "イッ", "チ"}, "sandoitc", "0:サンド+tc"},
        {{"サ", "ン", "ド", "イッ", "チ"}, "sandoitch", "0:サンドイッ+ch"},
        {{"サ", "ン", "ド", "イッ", "チ"}, "sandoicchi", "0:サンドイッチ"},
        {{"サ", "ン", "ド", "イッ", "チ"}, "sandoittchi", "-"},
        {{"し", "ん", "ぶ", "ん"}, "shim", "0:し+m"},
        {{"し", "ん", "ぶ", "ん"}, "shimb", "0:しん+b"},
        {{"し", "ん", "も", "ん"}, "shimo", "-"},
        {{"しゅ", "う"}, "shu", "0:しゅ"},
        {{"しゅ", "う"}, "sh", "0:+sh"},
        {{"しゅ", "う"}, "hu", "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Selected({c.word}, c.word, c.typed), c.selected) << c.typed;
}

TEST(RomajiReader, NormaliseFoldsWhatTheKeyboardMayGive) {
    EXPECT_EQ(kf::RomajiReader::Normalise("Kō hî"), (std::vector<std::string>{"k", "o", "o", "h", "i", "i"}));
    EXPECT_EQ(kf::RomajiReader::Normalise("コーｶ"), (std::vector<std::string>{"こ", "ー", "ｶ"}));
    EXPECT_EQ(kf::RomajiReader::Normalise("ＮＥ－"), (std::vector<std::string>{"n", "e", "-"}));
}

}  // namespace
