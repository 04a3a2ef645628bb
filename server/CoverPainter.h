#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kanafall::server {

// Paints a deck's cover picture: our own simple art, made at seed or import time, as a PNG.
class CoverPainter {
  public:
    static constexpr int SIZE = 256;

    struct Colour {
        uint8_t r = 0, g = 0, b = 0;
    };

    // A two-colour diagonal gradient with rings placed by `motif`, so every deck looks different.
    static std::vector<unsigned char> Paint(Colour top, Colour bottom, std::string_view motif);
    // Reads "#rrggbb"; false for anything else.
    static bool ParseColour(std::string_view text, Colour& colour);
    // Two pleasant colours chosen from the text, for decks that come without any.
    static std::pair<Colour, Colour> ColoursFor(std::string_view text);
    static std::vector<unsigned char> EncodePng(int width, int height, const std::vector<unsigned char>& rgb);
};

}  // namespace kanafall::server
