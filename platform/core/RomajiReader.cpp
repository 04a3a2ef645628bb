/*
 * Decides which word a typed text begins and which blocks spell it. Read normalises the text once,
 * turns each word into single hiragana characters and has Write match the two; it then ranks the
 * words and looks for blocks in the word's own script. Write fills a table of which typed letters
 * can account for which kana, so a kana with several romaji needs no backtracking. The spelling
 * rows come from an index built on first use and kept for the life of the program.
 */
#include "platform/core/RomajiReader.h"

#include <cstdint>
#include <unordered_map>

#include "platform/core/KanaSpellings.h"
#include "platform/core/Utf8.h"

namespace kf {
namespace {

// The code point of one character (U+FFFD for bytes that are none).
std::uint32_t CodePoint(const std::string& c) {
    // Decoding must use up the whole string, so a piece with bytes left over also gives U+FFFD.
    std::uint32_t cp = 0xFFFD;
    return Utf8::Decode(c, 0, cp) == c.size() ? cp : 0xFFFD;
}

std::string Encode(std::uint32_t cp) {
    std::string out;
    Utf8::Append(cp, out);
    return out;
}

// Katakana reads as the hiragana of the same sound (ヴ as ゔ, small ヵ ヶ as ゕ ゖ).
std::uint32_t Hiragana(std::uint32_t cp) {
    // The two blocks lie 0x60 apart: ア U+30A2 becomes あ U+3042. The long mark ー (U+30FC) is
    // outside the range and stays as it is.
    return cp >= 0x30A1 && cp <= 0x30F6 ? cp - 0x60 : cp;
}

std::string HiraganaOf(const std::string& c) {
    std::uint32_t cp = CodePoint(c);
    std::uint32_t h = Hiragana(cp);
    // A character that does not change is returned as it came, so bytes that decode to U+FFFD are
    // not rewritten.
    return h == cp ? c : Encode(h);
}

// The plain vowel of a vowel written long (ā, ô, ...), or 0.
char LongVowel(std::uint32_t cp) {
    // Normalise lowers only ASCII capitals before it calls this, so the accented capitals need
    // their own cases.
    switch (cp) {
        case 0x101:
        case 0x100:
        case 0xE2:
        case 0xC2:
            return 'a';
        case 0x12B:
        case 0x12A:
        case 0xEE:
        case 0xCE:
            return 'i';
        case 0x16B:
        case 0x16A:
        case 0xFB:
        case 0xDB:
            return 'u';
        case 0x113:
        case 0x112:
        case 0xEA:
        case 0xCA:
            return 'e';
        case 0x14D:
        case 0x14C:
        case 0xF4:
        case 0xD4:
            return 'o';
        default:
            return '\0';
    }
}

bool IsVowel(const std::string& c) {
    return c == "a" || c == "i" || c == "u" || c == "e" || c == "o";
}

// A letter the small tsu may double: a consonant, not n (nn is ん).
bool Doubles(const std::string& c) {
    return c.size() == 1 && c[0] >= 'a' && c[0] <= 'z' && !IsVowel(c) && c != "n";
}

// One row of the table with its kana already split into characters. The pointer needs the table to
// outlive the index.
struct Entry {
    std::vector<std::string> kana;
    const KanaSpelling* spelling;
};

// The table's rows by their first kana.
const std::unordered_map<std::string, std::vector<Entry>>& ByFirstKana() {
    static const std::unordered_map<std::string, std::vector<Entry>> index = [] {
        std::unordered_map<std::string, std::vector<Entry>> made;
        for (const KanaSpelling& s : KanaSpellings()) {
            std::vector<std::string> kana = Utf8::Characters(s.kana);
            // front() below needs at least one character.
            if (kana.empty()) continue;
            made[kana.front()].push_back({kana, &s});
        }
        return made;
    }();
    return index;
}

// How many of the letters of `before` the typed text has from `at` on.
std::size_t Following(std::string_view before, const std::vector<std::string>& typed, std::size_t at) {
    // Stops at the first difference or at the end of the text, and the caller tells the two apart:
    // for `before` "ab" and a remaining text of "a" the result is 1 and the text has run out.
    std::size_t q = 0;
    while (q < before.size() && at + q < typed.size() && typed[at + q] == std::string(1, before[q]))
        ++q;
    return q;
}

}  // namespace

std::vector<std::string> RomajiReader::Normalise(std::string_view typed) {
    std::vector<std::string> out;
    for (const std::string& c : Utf8::Characters(typed)) {
        std::uint32_t cp = CodePoint(c);
        if (cp == ' ' || cp == '\t' || cp == 0x3000) continue;
        if (cp >= 0xFF01 && cp <= 0xFF5E) cp -= 0xFEE0;  // full-width ASCII
        // Runs after the full-width step so that it catches those letters too: Ａ U+FF21 becomes
        // 0x41, then 'a'.
        if (cp >= 'A' && cp <= 'Z') cp += 'a' - 'A';
        if (char v = LongVowel(cp)) {
            out.emplace_back(1, v);
            out.emplace_back(1, v);
            continue;
        }
        // A combining macron or circumflex lengthens the vowel before it.
        if ((cp == 0x304 || cp == 0x302) && !out.empty() && IsVowel(out.back())) {
            // o followed by U+0304 gives o, o, as ō does. After anything but a vowel the mark
            // falls through and stays a piece of its own.
            out.push_back(out.back());
            continue;
        }
        out.push_back(Encode(Hiragana(cp)));
    }
    return out;
}

// Walks states (i kana written, j letters used) from (0, 0) and follows each spelling row that
// fits. With a row "ka" for か, the text "k" ends as 0 kana with letters pending from 0, and "ka"
// reaches state (1, 2) and ends as 1 kana.
RomajiReader::Written RomajiReader::Write(const std::vector<std::string>& kana,
                                          const std::vector<std::string>& typed) {
    const std::size_t n = kana.size();
    const std::size_t l = typed.size();
    // reached[j * (n + 1) + i]: the first j typed characters write the first i kana.
    std::vector<char> reached((n + 1) * (l + 1), 0);
    auto at = [&](std::size_t i, std::size_t j) -> char& { return reached[j * (n + 1) + i]; };
    at(0, 0) = 1;
    Written best;
    // More kana wins, and at an equal count a finished reading replaces a pending one. Between
    // equal pending readings the first offered stays, which is the one whose unfinished letters
    // begin earliest, since j only rises.
    auto offer = [&](std::size_t i, bool pending, std::size_t from) {
        int written = static_cast<int>(i);
        if (written > best.kana || (written == best.kana && best.pending && !pending))
            best = {written, pending, from};
    };
    const auto& index = ByFirstKana();
    // Each step uses at least one letter, so marks go only to higher j and a row of the table is
    // final when the loop comes to it.
    for (std::size_t j = 0; j <= l; ++j) {
        for (std::size_t i = 0; i <= n; ++i) {
            if (!at(i, j)) continue;
            if (j == l) {
                offer(i, false, l);
                continue;
            }
            // Letters left over after the last kana end this path, so a text longer than the word
            // is not a writing of it.
            if (i == n) continue;
            // Kana typed as kana, in either script.
            if (typed[j] == kana[i]) at(i + 1, j + 1) = 1;
            auto rows = index.find(kana[i]);
            if (rows == index.end()) continue;
            for (const Entry& e : rows->second) {
                const std::size_t k = e.kana.size();
                if (i + k > n) continue;
                bool same = true;
                for (std::size_t q = 1; q < k && same; ++q)
                    same = kana[i + q] == e.kana[q];
                if (!same) continue;
                const KanaSpelling& s = *e.spelling;
                if (s.after && (j == 0 || typed[j - 1] != std::string(1, s.after))) continue;
                // A row without romaji is written by doubling the next consonant. It uses one
                // letter of the pair and leaves the other for the next kana: in "kka" the first k
                // writes this row and "ka" follows. A lone consonant at the end may still be
                // doubled, so it is pending.
                if (s.romaji.empty()) {
                    if (!Doubles(typed[j])) continue;
                    if (j + 1 == l)
                        offer(i, true, j);
                    else if (typed[j + 1] == typed[j])
                        at(i + k, j + 1) = 1;
                    continue;
                }
                std::size_t m = 0;
                while (m < s.romaji.size() && j + m < l && typed[j + m].size() == 1 &&
                       typed[j + m][0] == s.romaji[m])
                    ++m;
                if (m == s.romaji.size()) {
                    // A writing that holds only before certain letters waits for them.
                    std::size_t follow = Following(s.before, typed, j + m);
                    // An empty `before` gives 0 == 0 and passes at once. If the text ends while
                    // the letters still agree, the row is pending; a letter that differs drops it.
                    if (follow == s.before.size())
                        at(i + k, j + m) = 1;
                    else if (j + m + follow == l)
                        offer(i, true, j);
                } else if (j + m == l) {
                    offer(i, true, j);
                }
            }
        }
    }
    return best;
}

RomajiReader::Reading RomajiReader::Read(const std::vector<std::vector<std::string>>& words,
                                         const std::vector<std::string>& field, std::string_view typed) {
    Reading best;
    std::vector<std::string> text = Normalise(typed);
    if (text.empty()) return best;
    Written bestWritten;
    for (std::size_t w = 0; w < words.size(); ++w) {
        const std::vector<std::string>& units = words[w];
        std::vector<std::string> kana;
        std::vector<std::size_t> unitEnds;
        // unitEnds holds the number of kana up to the end of each unit: units きゃ and く give 2 and
        // 3.
        for (const std::string& u : units) {
            for (const std::string& c : Utf8::Characters(u))
                kana.push_back(HiraganaOf(c));
            unitEnds.push_back(kana.size());
        }
        if (kana.empty()) continue;
        Written written = Write(kana, text);
        if (written.kana < 0) continue;
        bool whole = static_cast<std::size_t>(written.kana) == kana.size() && !written.pending;
        if (best.word != NONE) {
            // Whole first, then furthest, then finished over pending; the earlier word keeps a tie.
            if (whole != best.whole) {
                if (!whole) continue;
            } else if (written.kana != bestWritten.kana) {
                if (written.kana < bestWritten.kana) continue;
            } else if (written.pending || !bestWritten.pending) {
                continue;
            }
        }
        // The word can be spelled only with a block for each of its units.
        std::vector<char> taken(field.size(), 0);
        std::vector<std::size_t> blocks;
        for (const std::string& u : units) {
            std::size_t found = NONE;
            // Compares in the word's own script, not in hiragana. Blocks already taken are passed
            // over, so a unit that occurs twice needs two blocks.
            for (std::size_t b = 0; b < field.size() && found == NONE; ++b)
                if (!taken[b] && field[b] == u) found = b;
            if (found == NONE) break;
            taken[found] = 1;
            blocks.push_back(found);
        }
        // `best` is written only below this check, so a better match without blocks does not
        // displace an earlier word.
        if (blocks.size() != units.size()) continue;
        // A unit counts once its last kana is written: with ends 2 and 3, 2 kana keep one block
        // and 1 kana keeps none.
        std::size_t spelledUnits = 0;
        while (spelledUnits < unitEnds.size() &&
               unitEnds[spelledUnits] <= static_cast<std::size_t>(written.kana))
            ++spelledUnits;
        blocks.resize(spelledUnits);
        best.word = w;
        best.blocks = std::move(blocks);
        best.whole = whole;
        // pendingFrom counts pieces of the normalised text, so `pending` holds folded letters and
        // not the raw input.
        best.pending.clear();
        if (written.pending)
            for (std::size_t c = written.pendingFrom; c < text.size(); ++c)
                best.pending += text[c];
        bestWritten = written;
    }
    return best;
}

}  // namespace kf
