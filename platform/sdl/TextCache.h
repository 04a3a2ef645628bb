#pragma once
// Text drawn as textures: each distinct text at a pixel size, wrap width and alignment is laid
// out and rasterised once, in white, and tinted when drawn, so a colour change costs nothing and
// nothing is rasterised again while it stays on screen. Textures unused for a while are freed,
// and the cache never holds more than a bounded number of texture bytes.
//
// One face draws the game's text: the Japanese one, which covers kana, kanji and Latin; bold is
// that face emboldened, so no second face is opened for it. A character the face lacks (an
// emoji, Hebrew, a rare mark) is drawn from the installed face fontconfig names for it, opened
// the first time such a character is drawn; a combining mark stays with its base character so
// the shaper puts it on that base.

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/ui/Label.h"
#include "platform/sdl/FontLocator.h"

namespace kf {

class TextCache {
  public:
    struct Key {
        std::string text;  // the label's text, <b> tags and all, or plain typed text
        bool markup = true;
        bool bold = false;
        int pixelSize = 0;
        int wrapWidth = 0;  // pixels; 0 keeps each line whole
        TextAlign align = TextAlign::Center;
    };
    struct Text {
        SDL_Texture* texture = nullptr;  // null for empty text
        int width = 0;
        int height = 0;
        std::uint64_t lastUsed = 0;
    };
    // A run of a text drawn from one face: the face's file, and whether it had the characters.
    struct Run {
        std::string text;
        std::string file;
        bool provided = true;
    };

    // Texture bytes the cache keeps at most; the least recently drawn texts go first.
    static constexpr std::size_t MAX_TEXTURE_BYTES = std::size_t{24} << 20;

    explicit TextCache(SDL_Renderer* renderer);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // Finds the font; false with a reason when no installed font covers Japanese.
    bool OpenFonts(std::string& error);
    const FontFace& Regular() const { return faces.front().file; }

    const Text& Get(const Key& key);
    // How wide the key's text lays out on one line, in pixels, without rasterising it.
    int Measure(const Key& key);
    // How a plain line of text splits between the faces that draw it.
    std::vector<Run> Runs(const std::string& text);
    // Frees what was not drawn for a while; call once a frame.
    void EndFrame();
    // How many texts were laid out and rasterised so far (tests watch this stay still).
    std::uint64_t RasterCount() const { return rasterCount; }
    std::size_t Size() const { return texts.size(); }
    std::size_t TextureBytes() const { return textureBytes; }
    // How many faces are open (the Japanese one and the fallbacks text needed so far).
    int OpenFaces() const;

  private:
    struct Segment {
        std::string text;
        bool bold;
    };
    struct Face {
        FontFace file;
        TTF_Font* font = nullptr;
        bool failed = false;
        int pixelSize = 0;
        int style = 0;
    };
    // A run of one face, as drawn.
    struct Piece {
        std::string text;
        int face = 0;
        bool rightToLeft = false;
    };
    // The face switched to the size and weight; null when it cannot be opened.
    TTF_Font* Font(int face, bool bold, int pixelSize);
    // Which face draws the character: 0 (the Japanese face) or a fallback.
    int FaceFor(char32_t c);
    void Pieces(const std::string& text, std::vector<Piece>& out);
    // A face drawn taller than the Japanese one at a size (a colour emoji font, whose glyphs come
    // at one fixed size) is shrunk to the Japanese face's line height.
    float Shrink(int face, bool bold, int pixelSize);
    // Sets the run's direction and, on a fallback face, its script.
    void Shape(TTF_Font* font, const Piece& piece);
    Text Rasterise(const Key& key);
    std::vector<std::vector<Segment>> Layout(const std::vector<Label::Run>& runs, int pixelSize,
                                             int wrapWidth);
    int Width(const std::string& text, bool bold, int pixelSize);
    int PieceWidth(const Piece& piece, bool bold, int pixelSize);
    void Drop(std::unordered_map<std::string, Text>::iterator it);
    void KeepWithinBudget();

    SDL_Renderer* renderer;
    std::vector<Face> faces;                    // [0] the Japanese face, then fallbacks
    std::unordered_map<char32_t, int> faceFor;  // fallback faces found for characters
    std::unordered_map<std::string, Text> texts;
    std::unordered_map<std::string, int> widths;  // Measure's answers
    std::vector<Piece> pieces;                    // scratch
    std::uint64_t frame = 0;
    std::uint64_t rasterCount = 0;
    std::size_t textureBytes = 0;
    bool dropped = false;  // textures went since the heap was last trimmed
};

}  // namespace kf
