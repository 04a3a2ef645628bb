// The starter catalogue's meanings are English only: a meaning that carries the word's reading in
// romaji ("koto (Japanese harp)" for こと) gives the answer away before the player has recalled it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "CsvDeckReader.h"
#include "SeedLoader.h"
#include "common/Utf8.h"

namespace kanafall::server {
namespace {

// Hepburn romaji of one hiragana, by code point from U+3041 (ぁ) to U+3094 (ゔ); "" for the small
// kana, which take their sound from the kana before them.
constexpr const char* HEPBURN[] = {
    "",   "a",  "",    "i",  "",   "u",   "",   "e",   "",   "o",  "ka", "ga", "ki", "gi", "ku",  // ぁ-く
    "gu", "ke", "ge",  "ko", "go", "sa",  "za", "shi", "ji", "su", "zu", "se", "ze", "so", "zo",  // ぐ-ぞ
    "ta", "da", "chi", "ji", "",   "tsu", "zu", "te",  "de", "to", "do", "na", "ni", "nu", "ne",  // た-ね
    "no", "ha", "ba",  "pa", "hi", "bi",  "pi", "fu",  "bu", "pu", "he", "be", "pe", "ho", "bo",  // の-ぼ
    "po", "ma", "mi",  "mu", "me", "mo",  "",   "ya",  "",   "yu", "",   "yo", "ra", "ri", "ru",  // ぽ-る
    "re", "ro", "",    "wa", "wi", "we",  "o",  "n",   "vu",                                      // れ-ゔ
};

bool IsVowel(char c) {
    return c == 'a' || c == 'i' || c == 'u' || c == 'e' || c == 'o';
}

// The reading in Hepburn romaji, long vowels written out ("koohii" for コーヒー); empty when the
// text holds anything but kana.
std::string Romaji(std::string_view kana) {
    std::string out;
    bool doubleNext = false;
    for (size_t at = 0; at < kana.size();) {
        uint32_t cp = 0;
        size_t length = kf::Utf8::Decode(kana, at, cp);
        if (length == 0) return "";
        at += length;
        // Katakana read as the hiragana with the same sound.
        if (cp >= 0x30A1 && cp <= 0x30F4) cp -= 0x60;
        if (cp == 0x30FC) {  // ー lengthens the vowel before it
            if (out.empty() || !IsVowel(out.back())) return "";
            out += out.back();
            continue;
        }
        if (cp == 0x3063) {  // っ doubles the consonant after it
            doubleNext = true;
            continue;
        }
        if (cp < 0x3041 || cp > 0x3094) return "";
        std::string syllable = HEPBURN[cp - 0x3041];
        if (syllable.empty()) {
            // A small kana joins the one before it: きゃ kya, しゃ sha, ファ fa, ティ ti, ウィ wi.
            static constexpr std::string_view SMALL_SOUNDS[] = {"a", "i", "u", "e", "o"};
            std::string_view sound;
            switch (cp) {
                case 0x3041:
                    sound = SMALL_SOUNDS[0];
                    break;
                case 0x3043:
                    sound = SMALL_SOUNDS[1];
                    break;
                case 0x3045:
                    sound = SMALL_SOUNDS[2];
                    break;
                case 0x3047:
                    sound = SMALL_SOUNDS[3];
                    break;
                case 0x3049:
                    sound = SMALL_SOUNDS[4];
                    break;
                case 0x3083:
                    sound = "ya";
                    break;
                case 0x3085:
                    sound = "yu";
                    break;
                case 0x3087:
                    sound = "yo";
                    break;
                case 0x308E:
                    sound = "wa";
                    break;
                default:
                    return "";
            }
            if (out.empty() || !IsVowel(out.back())) return "";
            out.pop_back();
            bool palatal = out.ends_with("sh") || out.ends_with("ch") || out.ends_with("j");
            if (sound.front() == 'y' && palatal) sound.remove_prefix(1);
            if (out.empty() || IsVowel(out.back())) out += 'w';  // ウィ, ウェ, ウォ
            out += sound;
            continue;
        }
        if (doubleNext) {
            doubleNext = false;
            if (syllable.starts_with("ch"))
                out += 't';
            else if (!IsVowel(syllable.front()))
                out += syllable.front();
        }
        out += syllable;
    }
    return out;
}

// The spellings a gloss of the reading could take: long vowels written out or shortened
// ("koohii", "kohi"), and ん as "m" before b, m and p ("shimbun").
std::set<std::string> Spellings(const std::string& romaji) {
    std::set<std::string> out{romaji};
    std::string shortened;
    for (char c : romaji)
        if (shortened.empty() ||
            !(IsVowel(c) && (c == shortened.back() || (c == 'u' && shortened.back() == 'o'))))
            shortened += c;
    out.insert(shortened);
    for (std::string spelling : std::vector<std::string>(out.begin(), out.end())) {
        for (size_t i = 0; i + 1 < spelling.size(); ++i)
            if (spelling[i] == 'n' &&
                (spelling[i + 1] == 'b' || spelling[i + 1] == 'm' || spelling[i + 1] == 'p'))
                spelling[i] = 'm';
        out.insert(spelling);
    }
    out.erase("");
    return out;
}

// The meaning's words in lower case, vowels with a macron read as plain ones.
std::vector<std::string> WordsOf(std::string meaning) {
    for (const auto& [macron, plain] : std::vector<std::pair<std::string, std::string>>{
             {"ā", "a"}, {"ī", "i"}, {"ū", "u"}, {"ē", "e"}, {"ō", "o"}}) {
        for (size_t at = meaning.find(macron); at != std::string::npos; at = meaning.find(macron, at))
            meaning.replace(at, macron.size(), plain);
    }
    std::vector<std::string> words(1);
    for (char c : meaning) {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            words.back() += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!words.back().empty()) {
            words.emplace_back();
        }
    }
    if (words.back().empty()) words.pop_back();
    return words;
}

bool IsKatakana(std::string_view kana) {
    for (size_t at = 0; at < kana.size();) {
        uint32_t cp = 0;
        size_t length = kf::Utf8::Decode(kana, at, cp);
        if (length == 0 || cp < 0x30A1 || cp > 0x30FC) return false;
        at += length;
    }
    return !kana.empty();
}

// True when a word of the meaning spells the reading in romaji. A loanword may mean just the
// word it was borrowed from ("pen" for ペン): that is the English, not a gloss of the reading.
bool GivesReadingAway(const std::string& meaning, const std::string& kana) {
    std::set<std::string> spellings = Spellings(Romaji(kana));
    std::vector<std::string> words = WordsOf(meaning);
    if (IsKatakana(kana) && words.size() == 1 && spellings.contains(words.front())) return false;
    return std::any_of(words.begin(), words.end(),
                       [&](const std::string& w) { return spellings.contains(w); });
}

TEST(SeedMeaningsTest, RomajiFollowsHepburn) {
    struct Case {
        const char* kana;
        const char* romaji;
    } cases[] = {
        {"こと", "koto"},        {"まんが", "manga"},
        {"しんぶん", "shinbun"}, {"ちゃ", "cha"},
        {"きょう", "kyou"},      {"じゅう", "juu"},
        {"がっこう", "gakkou"},  {"まっちゃ", "matcha"},
        {"つなみ", "tsunami"},   {"ふじ", "fuji"},
        {"コーヒー", "koohii"},  {"ファン", "fan"},
        {"ティー", "tii"},       {"ウォーター", "wootaa"},
        {"シェフ", "shefu"},     {"ヴァイオリン", "vaiorin"},
        {"カップ", "kappu"},     {"を", "o"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Romaji(c.kana), c.romaji) << c.kana;
}

TEST(SeedMeaningsTest, AMeaningGivesTheReadingAwayWhenOneOfItsWordsSpellsIt) {
    struct Case {
        const char* meaning;
        const char* kana;
        bool givesAway;
    } cases[] = {
        {"koto (Japanese harp)", "こと", true},
        {"comic; manga", "まんが", true},
        {"Manga", "まんが", true},
        {"newspaper (shimbun)", "しんぶん", true},
        {"coffee, kōhī", "コーヒー", true},
        {"ramen (noodle soup)", "ラーメン", true},
        {"sushi", "すし", true},
        {"Japanese harp", "こと", false},
        {"comic book", "まんが", false},
        {"pen", "ペン", false},
        {"tomato", "トマト", false},
        {"kotowaza? no: proverb", "こと", false},
        {"two", "に", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GivesReadingAway(c.meaning, c.kana), c.givesAway) << c.meaning << " / " << c.kana;
}

TEST(SeedMeaningsTest, NoSeededMeaningGivesItsReadingAway) {
    int rows = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SeedLoader::DefaultDirectory())) {
        if (entry.path().extension() != ".csv") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        auto result = CsvDeckReader::Read(text.str());
        ASSERT_TRUE(result.errors.empty()) << entry.path() << ": " << result.errors[0];
        for (const auto& row : result.rows) {
            ++rows;
            ASSERT_FALSE(Romaji(row.kana).empty()) << entry.path().filename() << " line " << row.line;
            EXPECT_FALSE(GivesReadingAway(row.meaning, row.kana))
                << entry.path().filename() << " line " << row.line << ": \"" << row.meaning << "\" for "
                << row.kana << " (" << Romaji(row.kana) << ")";
        }
    }
    EXPECT_GT(rows, 200);
}

}  // namespace
}  // namespace kanafall::server
