#include "SearchText.h"

#include <cstdint>

#include "common/Utf8.h"

namespace kanafall::server {

namespace {

uint32_t FoldOne(uint32_t cp) {
    // Does not return yet: U+FF21 becomes 'A' here and 'a' on the next line.
    if (cp >= 0xFF01 && cp <= 0xFF5E) cp -= 0xFEE0;  // full-width ASCII forms
    if (cp >= 'A' && cp <= 'Z') return cp + 0x20;
    // U+00D7 is the multiplication sign, which has no lower case.
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
    // Latin Extended-A pairs capitals with the next code point, apart from the few that pair the
    // other way round (U+0139..U+0148, U+0179..U+017E) and the dotless/dotted i and long s.
    if (cp >= 0x100 && cp <= 0x137 && cp != 0x130 && cp % 2 == 0) return cp + 1;
    // Capitals are odd here: U+0139 becomes U+013A.
    if ((cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E)) return cp % 2 == 1 ? cp + 1 : cp;
    if (cp >= 0x14A && cp <= 0x177 && cp % 2 == 0) return cp + 1;
    // The one capital here whose small letter lies back in Latin-1.
    if (cp == 0x178) return 0xFF;
    // U+03A2 is unassigned.
    if (cp >= 0x391 && cp <= 0x3AB && cp != 0x3A2) return cp + 0x20;  // Greek
    if (cp >= 0x410 && cp <= 0x42F) return cp + 0x20;                 // Cyrillic
    if (cp >= 0x400 && cp <= 0x40F) return cp + 0x50;
    return cp;
}

bool IsSpace(uint32_t cp) {
    return cp == ' ' || cp == '\t' || cp == '\r' || cp == '\n' || cp == 0xA0 || cp == 0x3000;
}

}  // namespace

std::string SearchText::Fold(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        size_t taken = kf::Utf8::Decode(text, i, cp);
        if (taken == 0) {
            out += text[i++];
            continue;
        }
        kf::Utf8::Append(FoldOne(cp), out);
        i += taken;
    }
    return out;
}

std::string SearchText::Trim(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    uint32_t cp = 0;
    while (begin < end) {
        size_t taken = kf::Utf8::Decode(text, begin, cp);
        if (taken == 0 || !IsSpace(cp)) break;
        begin += taken;
    }
    // Walk back to the start of the last character each time.
    while (end > begin) {
        size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        size_t taken = kf::Utf8::Decode(text, start, cp);
        if (taken != end - start || !IsSpace(cp)) break;
        end = start;
    }
    return std::string(text.substr(begin, end - begin));
}

}  // namespace kanafall::server
