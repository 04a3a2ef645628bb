#include "platform/core/RomajiReader.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include "platform/core/Log.h"
#include "platform/core/Utf8.h"

namespace kf {
namespace {

// Keyboard spellings that ICU's scheme reads as other kana ("si" as せぃ, "tu" as てぅ), put
// into the spellings it reads as the keyboard meant. Applied to whole syllables only.
constexpr const char* KEYBOARD_SPELLINGS =
    "::Lower; si > shi; ti > chi; tu > tsu; hu > fu; zi > ji; di > dji; du > dzu;"
    "sy > sh; ty > ch; zy > j; jy > j;";

// The longest run of letters that can still become one syllable ("tsy" is not one, "chy" is
// not either, but "ts", "ch", "ky" all wait for a vowel).
constexpr std::size_t MAX_PENDING = 3;

bool IsVowel(char c) {
    return c == 'a' || c == 'i' || c == 'u' || c == 'e' || c == 'o';
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || c == '\'';
}

// One kana, or one followed by a small one (きゃ, ふぁ): what a single syllable reads as.
bool OneSyllable(const std::string& kana) {
    static const std::string SMALL = "ぁぃぅぇぉゃゅょゎ";
    std::vector<std::string> chars = Utf8::Characters(kana);
    if (chars.size() == 1) return true;
    return chars.size() == 2 && SMALL.find(chars[1]) != std::string::npos;
}

std::unique_ptr<icu::Transliterator> Make(const char* target) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    std::string rules = std::string(KEYBOARD_SPELLINGS) + "::Latin-" + target + ";";
    std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createFromRules(
        icu::UnicodeString::fromUTF8(std::string("kanafall-") + target), icu::UnicodeString::fromUTF8(rules),
        UTRANS_FORWARD, parseError, status));
    if (U_FAILURE(status)) {
        Log::Error(std::string("Romaji transliterator unavailable: ") + u_errorName(status));
        return nullptr;
    }
    return t;
}

std::string Run(const icu::Transliterator* t, std::string_view text) {
    if (!t) return {};
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    t->transliterate(u);
    std::string out;
    u.toUTF8String(out);
    return out;
}

}  // namespace

struct RomajiReader::Transliterators {
    std::unique_ptr<icu::Transliterator> hiragana = Make("Hiragana");
    std::unique_ptr<icu::Transliterator> katakana = Make("Katakana");
};

RomajiReader::RomajiReader() = default;
RomajiReader::~RomajiReader() = default;

RomajiReader::Kana RomajiReader::Convert(std::string_view romaji) const {
    // Made at the first key, not with the screen: building them costs tens of milliseconds.
    // Shared by every reader; only the frame thread reads keys.
    static const Transliterators shared;
    return {Run(shared.hiragana.get(), romaji), Run(shared.katakana.get(), romaji)};
}

void RomajiReader::Emit(std::string_view romaji, std::vector<Kana>& out) const {
    Kana k = Convert(romaji);
    if (!k.hiragana.empty()) out.push_back(std::move(k));
}

std::vector<RomajiReader::Kana> RomajiReader::Feed(std::string_view typed) {
    std::vector<Kana> out;
    for (std::string& c : Utf8::Characters(typed)) {
        char ascii = c.size() == 1 ? c[0] : '\0';
        if (ascii >= 'A' && ascii <= 'Z') ascii = static_cast<char>(ascii - 'A' + 'a');
        if (ascii == '-') {
            // The long-vowel mark ends what was pending, as a new syllable would.
            for (Kana& k : Flush())
                out.push_back(std::move(k));
            out.push_back({"ー", "ー"});
        } else if (IsLetter(ascii)) {
            pending += ascii;
            Settle(out);
        } else if (c.size() > 1) {
            // Kana (or anything else) from an input method stands for itself.
            for (Kana& k : Flush())
                out.push_back(std::move(k));
            out.push_back({c, c});
        } else {
            // A space, a digit or punctuation ends nothing and starts nothing.
            pending.clear();
        }
    }
    return out;
}

void RomajiReader::Settle(std::vector<Kana>& out) {
    while (!pending.empty()) {
        char first = pending[0];
        if (first == '\'') {
            pending.erase(0, 1);
            continue;
        }
        if (first == 'n' && pending.size() >= 2) {
            char next = pending[1];
            if (next == 'n' || next == '\'') {
                // "nn" and "n'" are ん whatever follows.
                Emit("n", out);
                pending.erase(0, 2);
                continue;
            }
            if (!IsVowel(next) && next != 'y') {
                Emit("n", out);
                pending.erase(0, 1);
                continue;
            }
        }
        if (pending.size() >= 2 && first == pending[1] && !IsVowel(first) && first != 'n') {
            // A doubled consonant is っ before the syllable it starts.
            out.push_back({"っ", "ッ"});
            pending.erase(0, 1);
            continue;
        }
        std::size_t vowel = pending.find_first_of("aiueo");
        if (vowel != std::string::npos) {
            std::string_view syllable = std::string_view(pending).substr(0, vowel + 1);
            Kana k = Convert(syllable);
            if (syllable.size() > 1 && !OneSyllable(k.hiragana)) {
                // ICU read a letter before the syllable as a kana of its own ("bne" as ぶね):
                // that letter was a slip.
                pending.erase(0, 1);
                continue;
            }
            if (!k.hiragana.empty()) out.push_back(std::move(k));
            pending.erase(0, vowel + 1);
            continue;
        }
        if (pending.size() > MAX_PENDING) {
            // No syllable starts like this: the oldest letter was a slip.
            pending.erase(0, 1);
            continue;
        }
        break;
    }
}

std::vector<RomajiReader::Kana> RomajiReader::Flush() {
    std::vector<Kana> out;
    if (pending == "n") Emit("n", out);
    pending.clear();
    return out;
}

bool RomajiReader::EraseBack() {
    if (pending.empty()) return false;
    pending.pop_back();
    return true;
}

}  // namespace kf
