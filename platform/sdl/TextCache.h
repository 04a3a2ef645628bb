#pragma once
// Text drawn as textures: each distinct text at a pixel size, wrap width and alignment is laid
// out and rasterised once, in white, and tinted when drawn, so a colour change costs nothing and
// nothing is rasterised again while it stays on screen. Textures unused for a while are freed.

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

    explicit TextCache(SDL_Renderer* renderer);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // Finds the fonts; false with a reason when no installed font covers Japanese.
    bool OpenFonts(std::string& error);
    const FontFace& Regular() const { return regular; }

    const Text& Get(const Key& key);
    // Frees what was not drawn for a while; call once a frame.
    void EndFrame();
    // How many texts were laid out and rasterised so far (tests watch this stay still).
    std::uint64_t RasterCount() const { return rasterCount; }
    std::size_t Size() const { return texts.size(); }

  private:
    struct Segment {
        std::string text;
        bool bold;
    };
    // The face for the weight, switched to the size; null when it cannot be opened.
    TTF_Font* Font(bool bold, int pixelSize);
    Text Rasterise(const Key& key);
    std::vector<std::vector<Segment>> Layout(const std::vector<Label::Run>& runs, int pixelSize,
                                             int wrapWidth);
    int Width(const std::string& text, bool bold, int pixelSize);

    SDL_Renderer* renderer;
    FontFace regular;
    FontFace boldFace;
    bool boldIsOwnFace = false;
    struct OpenFace {
        int pixelSize = 0;
        int style = 0;
    };
    TTF_Font* regularFont = nullptr;
    TTF_Font* boldFont = nullptr;  // only where the bold weight is a face of its own
    OpenFace regularOpen;
    OpenFace boldOpen;
    std::unordered_map<std::string, Text> texts;
    std::uint64_t frame = 0;
    std::uint64_t rasterCount = 0;
};

}  // namespace kf
