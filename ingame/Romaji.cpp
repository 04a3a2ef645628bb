#include "ingame/Romaji.h"

#include <cstdint>
#include <vector>

#include "common/Utf8.h"
#include "platform/core/KanaSpellings.h"

namespace {

constexpr std::uint32_t SMALL_TSU = 0x3063;
constexpr std::uint32_t N = 0x3093;
constexpr std::uint32_t LONG_MARK = 0x30FC;

// Katakana as the hiragana of the same sound; the long mark stays.
std::uint32_t Hiragana(std::uint32_t cp) {
    return cp >= 0x30A1 && cp <= 0x30F6 ? cp - 0x60 : cp;
}

// The table's first plain writing of `kana`: not the doubled small tsu, not one that holds only
// beside certain letters.
std::string_view Writing(std::string_view kana) {
    for (const kf::KanaSpelling& s : kf::KanaSpellings())
        if (s.kana == kana && !s.romaji.empty() && s.after == '\0' && s.before.empty()) return s.romaji;
    return {};
}

std::string MacronOf(char vowel) {
    switch (vowel) {
        case 'a':
            return "ā";
        case 'i':
            return "ī";
        case 'u':
            return "ū";
        case 'e':
            return "ē";
        case 'o':
            return "ō";
        default:
            return std::string(1, vowel);
    }
}

}  // namespace

std::string Romaji::Of(std::string_view kana) {
    std::vector<std::uint32_t> cps;
    for (std::size_t at = 0; at < kana.size();) {
        std::uint32_t cp = 0xFFFD;
        const std::size_t length = kf::Utf8::Decode(kana, at, cp);
        cps.push_back(Hiragana(length == 0 ? 0xFFFD : cp));
        at += length == 0 ? 1 : length;
    }
    std::string out;
    bool doubleNext = false;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        if (cps[i] == SMALL_TSU) {
            doubleNext = true;
            continue;
        }
        if (cps[i] == LONG_MARK) {
            // The vowel before it, drawn long.
            if (!out.empty() && std::string_view("aiueo").find(out.back()) != std::string_view::npos) {
                const char vowel = out.back();
                out.pop_back();
                out += MacronOf(vowel);
            } else {
                out += '-';
            }
            continue;
        }
        std::string pair, one;
        kf::Utf8::Append(cps[i], one);
        pair = one;
        if (i + 1 < cps.size()) kf::Utf8::Append(cps[i + 1], pair);
        std::string_view writing = i + 1 < cps.size() ? Writing(pair) : std::string_view{};
        const bool both = !writing.empty();
        if (!both) writing = Writing(one);
        std::string text = writing.empty() ? one : std::string(writing);
        if (doubleNext && !writing.empty()) text = (text.front() == 'c' ? "t" : text.substr(0, 1)) + text;
        doubleNext = false;
        // ん before a vowel or y is written n' so it is not read with them.
        if (cps[i] == N && i + 1 < cps.size()) {
            std::string next;
            kf::Utf8::Append(cps[i + 1], next);
            const std::string_view after = Writing(next);
            if (!after.empty() && std::string_view("aiueoy").find(after.front()) != std::string_view::npos)
                text = "n'";
        }
        out += text;
        if (both) ++i;
    }
    return out;
}
