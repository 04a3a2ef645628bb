#pragma once
// Kana written in romaji by the rules of three romanisation styles, for checking what the keyboard
// takes. Written from the styles' own rules, apart from the game's reader and its table:
// - Hepburn: shi chi tsu fu ji, sha cha ja, tch for っち, n for ん everywhere (also before a
//   vowel), zu for づ, o for を, long vowels with a macron (ō for おう and オー, ā for ああ and
//   アー; えい stays ei, いい stays ii), ti / di / fa / fo ... for the loan-word kana.
// - Kunrei: si ti tu hu zi, sya tya zya, zu / zi for づ / ぢ, o for を, n' for ん before a vowel
//   or y, long vowels with a circumflex (ô for おう and オー), doubled consonants (tti).
// - IME: the keys typed into an input method: shi chi tsu fu ji, wo for を, du / di for づ / ぢ,
//   nn for ん before a vowel, y or n and at the end, cchi for っち, "-" for ー, thi / dhi / dhu /
//   twu for ティ / ディ / デュ / トゥ, x + the kana for a small kana on its own.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Utf8.h"

namespace playfield_test {

enum class Style { Hepburn, Kunrei, Ime };

inline const char* StyleName(Style s) {
    return s == Style::Hepburn ? "Hepburn" : s == Style::Kunrei ? "kunrei" : "IME";
}

namespace romanisation {

// Katakana written as hiragana (ー stays as it is).
inline std::string ToHiragana(const std::string& c) {
    std::uint32_t cp = 0;
    if (kf::Utf8::Decode(c, 0, cp) != c.size() || cp < 0x30A1 || cp > 0x30F6) return c;
    std::string out;
    kf::Utf8::Append(cp - 0x60, out);
    return out;
}

struct Syllable {
    std::string hepburn;
    std::string kunrei;
    std::string ime;
};

// The plain kana, each in the three styles.
inline const std::map<std::string, Syllable>& Plain() {
    static const std::map<std::string, Syllable> table = [] {
        std::map<std::string, Syllable> t;
        auto row = [&](const char* kana, std::vector<std::string> romaji) {
            std::vector<std::string> chars = kf::Utf8::Characters(kana);
            for (std::size_t i = 0; i < chars.size(); ++i)
                if (!romaji[i].empty()) t[chars[i]] = {romaji[i], romaji[i], romaji[i]};
        };
        row("あいうえお", {"a", "i", "u", "e", "o"});
        row("かきくけこ", {"ka", "ki", "ku", "ke", "ko"});
        row("がぎぐげご", {"ga", "gi", "gu", "ge", "go"});
        row("さしすせそ", {"sa", "", "su", "se", "so"});
        row("ざじずぜぞ", {"za", "", "zu", "ze", "zo"});
        row("たちつてと", {"ta", "", "", "te", "to"});
        row("だぢづでど", {"da", "", "", "de", "do"});
        row("なにぬねの", {"na", "ni", "nu", "ne", "no"});
        row("はひふへほ", {"ha", "hi", "", "he", "ho"});
        row("ばびぶべぼ", {"ba", "bi", "bu", "be", "bo"});
        row("ぱぴぷぺぽ", {"pa", "pi", "pu", "pe", "po"});
        row("まみむめも", {"ma", "mi", "mu", "me", "mo"});
        row("やゆよ", {"ya", "yu", "yo"});
        row("らりるれろ", {"ra", "ri", "ru", "re", "ro"});
        row("わ", {"wa"});
        t["し"] = {"shi", "si", "shi"};
        t["じ"] = {"ji", "zi", "ji"};
        t["ち"] = {"chi", "ti", "chi"};
        t["ぢ"] = {"ji", "zi", "di"};
        t["つ"] = {"tsu", "tu", "tsu"};
        t["づ"] = {"zu", "zu", "du"};
        t["ふ"] = {"fu", "hu", "fu"};
        t["を"] = {"o", "o", "wo"};
        t["ゔ"] = {"vu", "vu", "vu"};
        return t;
    }();
    return table;
}

// A kana of the i row with a small ya, yu or yo; or a loan-word pair with a small vowel.
inline bool Pair(const std::string& first, const std::string& small, Syllable& out) {
    static const std::map<std::string, std::string> SMALL_Y{{"ゃ", "a"}, {"ゅ", "u"}, {"ょ", "o"}};
    if (auto y = SMALL_Y.find(small); y != SMALL_Y.end()) {
        const std::string& v = y->second;
        if (first == "し") return out = {"sh" + v, "sy" + v, "sh" + v}, true;
        if (first == "ち") return out = {"ch" + v, "ty" + v, "ch" + v}, true;
        if (first == "じ") return out = {"j" + v, "zy" + v, "j" + v}, true;
        if (first == "ぢ") return out = {"j" + v, "zy" + v, "dy" + v}, true;
        if (first == "て" && v == "u") return out = {"tyu", "tyu", "thu"}, true;
        if (first == "で" && v == "u") return out = {"dyu", "dyu", "dhu"}, true;
        if (first == "ふ" && v == "u") return out = {"fyu", "fyu", "fyu"}, true;
        auto base = Plain().find(first);
        if (base == Plain().end() || base->second.hepburn.size() != 2 || base->second.hepburn[1] != 'i')
            return false;
        std::string c(1, base->second.hepburn[0]);
        return out = {c + "y" + v, c + "y" + v, c + "y" + v}, true;
    }
    static const std::map<std::string, std::string> SMALL_V{
        {"ぁ", "a"}, {"ぃ", "i"}, {"ぅ", "u"}, {"ぇ", "e"}, {"ぉ", "o"}};
    auto sv = SMALL_V.find(small);
    if (sv == SMALL_V.end()) return false;
    const std::string& v = sv->second;
    if (first == "ふ") return out = {"f" + v, "f" + v, "f" + v}, true;
    if (first == "ゔ") return out = {"v" + v, "v" + v, "v" + v}, true;
    if (first == "う" && v != "u") return out = {"w" + v, "w" + v, "w" + v}, true;
    if (first == "て" && v == "i") return out = {"ti", "ti", "thi"}, true;
    if (first == "で" && v == "i") return out = {"di", "di", "dhi"}, true;
    if (first == "と" && v == "u") return out = {"tu", "tu", "twu"}, true;
    if (first == "ど" && v == "u") return out = {"du", "du", "dwu"}, true;
    if (first == "し" && v == "e") return out = {"she", "sye", "she"}, true;
    if (first == "ち" && v == "e") return out = {"che", "tye", "che"}, true;
    if (first == "じ" && v == "e") return out = {"je", "zye", "je"}, true;
    if (first == "つ") return out = {"ts" + v, "ts" + v, "ts" + v}, true;
    if (first == "い" && v == "e") return out = {"ye", "ye", "ye"}, true;
    return false;
}

inline bool IsVowel(char c) {
    return c == 'a' || c == 'i' || c == 'u' || c == 'e' || c == 'o';
}

// The vowel with a macron (Hepburn) or a circumflex (kunrei).
inline std::string Long(char vowel, Style style) {
    static const std::map<char, std::string> MACRON{
        {'a', "ā"}, {'i', "ī"}, {'u', "ū"}, {'e', "ē"}, {'o', "ō"}};
    static const std::map<char, std::string> CIRCUMFLEX{
        {'a', "â"}, {'i', "î"}, {'u', "û"}, {'e', "ê"}, {'o', "ô"}};
    return (style == Style::Hepburn ? MACRON : CIRCUMFLEX).at(vowel);
}

}  // namespace romanisation

// The word written in `style`; empty when a kana has no writing in these rules.
inline std::string Romanise(const std::string& kana, Style style) {
    using namespace romanisation;
    std::vector<std::string> chars;
    for (const std::string& c : kf::Utf8::Characters(kana))
        chars.push_back(ToHiragana(c));
    auto pick = [&](const Syllable& s) {
        return style == Style::Hepburn ? s.hepburn : style == Style::Kunrei ? s.kunrei : s.ime;
    };
    // The syllables first, each with the kana it came from.
    struct Piece {
        std::string kana;
        std::string romaji;
    };
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        Syllable pair;
        if (i + 1 < chars.size() && Pair(chars[i], chars[i + 1], pair)) {
            pieces.push_back({chars[i] + chars[i + 1], pick(pair)});
            ++i;
        } else if (auto p = Plain().find(chars[i]); p != Plain().end()) {
            pieces.push_back({chars[i], pick(p->second)});
        } else {
            pieces.push_back({chars[i], ""});
        }
    }
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string& k = pieces[i].kana;
        const std::string next = i + 1 < pieces.size() ? pieces[i + 1].romaji : "";
        char lastVowel = out.empty() ? '\0' : out.back();
        if (k == "ん") {
            bool beforeVowel = !next.empty() && (IsVowel(next[0]) || next[0] == 'y');
            if (style == Style::Hepburn)
                out += "n";
            else if (style == Style::Kunrei)
                out += beforeVowel ? "n'" : "n";
            else
                out += beforeVowel || next.empty() || next[0] == 'n' ? "nn" : "n";
        } else if (k == "っ") {
            if (next.empty() || IsVowel(next[0]))
                out += style == Style::Ime ? "xtsu" : "";
            else if (style == Style::Hepburn && next.rfind("ch", 0) == 0)
                out += "t";
            else
                out += next[0];
        } else if (k == "ー") {
            if (style == Style::Ime || !IsVowel(lastVowel)) {
                out += "-";
            } else {
                out.pop_back();
                out += Long(lastVowel, style);
            }
        } else if (style != Style::Ime && IsVowel(lastVowel) &&
                   ((k == "う" && (lastVowel == 'o' || lastVowel == 'u')) ||
                    (k == "あ" && lastVowel == 'a') || (k == "え" && lastVowel == 'e') ||
                    (k == "お" && lastVowel == 'o')) &&
                   !(i >= 1 && pieces[i - 1].kana == "ん")) {
            // A long vowel: the vowel before it is written long.
            out.pop_back();
            out += Long(lastVowel, style);
        } else if (pieces[i].romaji.empty()) {
            // A small kana on its own.
            static const std::map<std::string, std::string> SMALL{{"ぁ", "a"},  {"ぃ", "i"}, {"ぅ", "u"},
                                                                  {"ぇ", "e"},  {"ぉ", "o"}, {"ゃ", "ya"},
                                                                  {"ゅ", "yu"}, {"ょ", "yo"}};
            auto s = SMALL.find(k);
            if (s == SMALL.end()) return "";
            out += "x" + s->second;
        } else {
            out += pieces[i].romaji;
        }
    }
    return out;
}

}  // namespace playfield_test
