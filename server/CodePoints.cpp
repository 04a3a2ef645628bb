/*
 * Decodes UTF-8 by taking the sequence length from the lead byte, then checks the finished value.
 */
#include "CodePoints.h"

namespace kanafall::server {

size_t DecodeCodePoint(std::string_view text, size_t at, uint32_t& cp) {
    // Reads the byte without a bounds check, so at must be less than text.size().
    auto c = static_cast<unsigned char>(text[at]);
    size_t extra = 0;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1Fu;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0Fu;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07u;
    } else {
        return 0;
    }
    if (at + extra >= text.size()) return 0;
    for (size_t k = 1; k <= extra; ++k) {
        auto d = static_cast<unsigned char>(text[at + k]);
        if ((d & 0xC0) != 0x80) return 0;
        // Each following byte adds six bits: E3 81 82 goes from 0x3 to 0xC1 to 0x3042.
        cp = (cp << 6) | (d & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text.
    bool overlong = (extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
    if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
    return extra + 1;
}

}  // namespace kanafall::server
