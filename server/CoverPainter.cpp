/*
 * Paints a square cover in memory and packs it as a PNG. Paint blends two colours along the
 * diagonal, lays rings over them whose centre and width come from a hash of the motif, and darkens
 * the border; EncodePng compresses the rows with zlib and wraps them in chunks. No clock or random
 * source is involved, so equal inputs give the same pixels.
 */
#include "CoverPainter.h"

#include <zlib.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace kanafall::server {

namespace {

uint32_t Fnv1a(std::string_view text) {
    uint32_t hash = 2166136261u;
    for (char c : text) {
        // Without the cast a signed char above 0x7F would be sign-extended and change the upper
        // bits too, so the hash would differ between platforms.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

void PutBigEndian(std::vector<unsigned char>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void PutChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
    PutBigEndian(out, static_cast<uint32_t>(data.size()));
    // The length written before this point counts the data alone, while the checksum covers type
    // and data, so its range starts here.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    PutBigEndian(out, static_cast<uint32_t>(crc));
}

// Expects t from 0 to 1. The difference is taken as int and may be negative: 200 towards 100 at
// 0.25 gives 175.
uint8_t Mix(uint8_t a, uint8_t b, double t) {
    return static_cast<uint8_t>(std::lround(a + (b - a) * t));
}

// Converts hue in degrees, not negative, with saturation and value from 0 to 1. Hue 210,
// saturation 0.5 and value 1 give h = 3.5, c = 0.5, x = 0.25 and m = 0.5, hence the colour (128,
// 191, 255).
CoverPainter::Colour FromHue(double hue, double saturation, double value) {
    double c = value * saturation;
    double h = std::fmod(hue, 360.0) / 60.0;
    double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    if (h < 1) {
        r = c, g = x;
    } else if (h < 2) {
        r = x, g = c;
    } else if (h < 3) {
        g = c, b = x;
    } else if (h < 4) {
        g = x, b = c;
    } else if (h < 5) {
        r = x, b = c;
    } else {
        r = c, b = x;
    }
    double m = value - c;
    auto to8 = [m](double v) { return static_cast<uint8_t>(std::lround((v + m) * 255)); };
    return {to8(r), to8(g), to8(b)};
}

}  // namespace

bool CoverPainter::ParseColour(std::string_view text, Colour& colour) {
    if (text.size() != 7 || text[0] != '#') return false;
    unsigned value = 0;
    for (size_t i = 1; i < 7; ++i) {
        char c = text[i];
        unsigned digit = c >= '0' && c <= '9'   ? unsigned(c - '0')
                         : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                         : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                                : 16u;
        if (digit == 16u) return false;
        value = value * 16 + digit;
    }
    // The narrowing casts keep the low byte of each shift, so "#1A2B3C" becomes 0x1A, 0x2B and
    // 0x3C. On failure colour is left untouched.
    colour = {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
              static_cast<uint8_t>(value)};
    return true;
}

std::pair<CoverPainter::Colour, CoverPainter::Colour> CoverPainter::ColoursFor(std::string_view text) {
    double hue = Fnv1a(text) % 360;
    // The second hue may pass 360, and FromHue wraps it: 350 + 40 becomes 30.
    return {FromHue(hue, 0.55, 0.95), FromHue(hue + 40, 0.75, 0.45)};
}

std::vector<unsigned char> CoverPainter::Paint(Colour top, Colour bottom, std::string_view motif) {
    uint32_t hash = Fnv1a(motif);
    // Each centre coordinate takes its own hash byte and lies between 30% and 70% of the side.
    double cx = SIZE * (0.3 + 0.4 * ((hash & 0xFF) / 255.0));
    double cy = SIZE * (0.3 + 0.4 * (((hash >> 8) & 0xFF) / 255.0));
    double ringWidth = 10 + ((hash >> 16) % 12);
    std::vector<unsigned char> rgb(static_cast<size_t>(SIZE) * SIZE * 3);
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            double t = (x + y) / (2.0 * (SIZE - 1));
            Colour c{Mix(top.r, bottom.r, t), Mix(top.g, bottom.g, t), Mix(top.b, bottom.b, t)};
            double distance = std::hypot(x - cx, y - cy);
            // Bands alternate outwards from the centre: at width 10, distances 0 to just under 10
            // are lightened, 10 to 20 are not, and so on up to 45% of the side.
            bool ring = static_cast<int>(distance / ringWidth) % 2 == 0 && distance < SIZE * 0.45;
            if (ring) c = {Mix(c.r, 255, 0.25), Mix(c.g, 255, 0.25), Mix(c.b, 255, 0.25)};
            bool frame = x < 8 || y < 8 || x >= SIZE - 8 || y >= SIZE - 8;
            // Comes after the ring, so a ring that reaches the border is darkened with it.
            if (frame) c = {Mix(c.r, 0, 0.3), Mix(c.g, 0, 0.3), Mix(c.b, 0, 0.3)};
            size_t at = (static_cast<size_t>(y) * SIZE + x) * 3;
            rgb[at] = c.r;
            rgb[at + 1] = c.g;
            rgb[at + 2] = c.b;
        }
    }
    return EncodePng(SIZE, SIZE, rgb);
}

std::vector<unsigned char> CoverPainter::EncodePng(int width, int height,
                                                   const std::vector<unsigned char>& rgb) {
    std::vector<unsigned char> raw;
    raw.reserve(static_cast<size_t>(height) * (width * 3 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        auto row = rgb.begin() + static_cast<long>(y) * width * 3;
        // PNG wants a filter byte before each row, so rows are copied singly; rgb must hold width
        // * height * 3 bytes.
        raw.insert(raw.end(), row, row + width * 3);
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
        throw std::runtime_error("cannot compress cover picture");
    }
    // compress2 has replaced the worst-case size with the real one, and the unused tail must not
    // enter the chunk.
    packed.resize(packedSize);

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    PutBigEndian(header, static_cast<uint32_t>(width));
    PutBigEndian(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return png;
}

}  // namespace kanafall::server
