/*
 * Takes the size from fixed offsets in a PNG, or walks a JPEG's segments to its frame header; w
 * and h stay untouched on false.
 */
#include "platform/core/PictureHeader.h"

namespace kf {
namespace {

// A big-endian number of `bytes` bytes at `at`.
std::uint32_t HeaderNumber(const std::string& d, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | static_cast<unsigned char>(d[at + static_cast<std::size_t>(i)]);
    return v;
}

}  // namespace

bool DeclaredPictureSize(const std::string& d, std::uint32_t& w, std::uint32_t& h) {
    static const char PNG[] = "\x89PNG\r\n\x1a\n";
    if (d.size() >= 24 && d.compare(0, 8, PNG, 8) == 0 && d.compare(12, 4, "IHDR") == 0) {
        w = HeaderNumber(d, 16, 4);
        h = HeaderNumber(d, 20, 4);
        return true;
    }
    if (d.size() >= 4 && static_cast<unsigned char>(d[0]) == 0xFF &&
        static_cast<unsigned char>(d[1]) == 0xD8) {
        std::size_t i = 2;
        // The furthest read below is i + 8, the width's last byte.
        while (i + 9 < d.size()) {
            if (static_cast<unsigned char>(d[i]) != 0xFF) return false;
            unsigned marker = static_cast<unsigned char>(d[i + 1]);
            // Extra 0xFF bytes may pad a marker, so step one byte.
            if (marker == 0xFF) {
                ++i;
                continue;
            }
            // C4, C8 and CC fall in the range but start no frame.
            bool frame =
                marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (frame) {
                h = HeaderNumber(d, i + 5, 2);
                w = HeaderNumber(d, i + 7, 2);
                return true;
            }
            // The length counts its own two bytes but not the marker: 16 moves i from 2 to 20.
            i += 2 + HeaderNumber(d, i + 2, 2);
        }
    }
    return false;
}

}  // namespace kf
