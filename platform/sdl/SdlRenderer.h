#pragma once
// Paints the frame's draw list into the window (docs/drawing.md): the camera's background over
// the letterboxed canvas (black bars outside it), then every item of the list in its order —
// fills, pictures (tinted, nine-sliced, turned) and text — each inside its clip and the canvas.

#include <SDL.h>

#include <vector>

#include "platform/core/DrawList.h"

namespace kf {

class Engine;
class SpriteCache;
class TextCache;

// A rectangle of window pixels by its edges.
struct PixelBox {
    float x0, y0, x1, y1;
    bool Empty() const { return !(x0 < x1 && y0 < y1); }
    bool Contains(const PixelBox& b) const { return x0 <= b.x0 && y0 <= b.y0 && x1 >= b.x1 && y1 >= b.y1; }
};

class SdlRenderer {
  public:
    SdlRenderer(SDL_Renderer* renderer, Engine& engine, TextCache& texts, SpriteCache& sprites);
    // Draws one frame into the back buffer; the caller presents it. With `onlyIfChanged`, a frame
    // whose draw list, output size and background equal the last drawn one is not painted again,
    // and false says nothing was drawn (the back buffer then needs no present).
    bool Draw(bool onlyIfChanged = false);
    // The frame's draw list built afresh, measured with the window's fonts, without painting it.
    const DrawList& BuildList();
    // The canvas's rectangle in the window's pixels (SDL's y down).
    SDL_Rect CanvasViewport() const;
    // Shortcuts that leave the picture as it is: items that cannot show (hidden under an opaque
    // fill, off the canvas, clear) and the parts of items that an opaque fill above covers are not
    // sent to the GPU, and opaque fills are drawn without blending. Off, every item is painted
    // whole and blended, the plain way.
    void SetPaintShortcuts(bool value) { shortcuts = value; }
    // How many items of the last painted frame were left out whole or in part.
    std::size_t LeftOut() const { return leftOut; }

  private:
    // Measures text with the fonts it is drawn with, so a field's caret sits at its text's end.
    class FontMeasurer : public TextMeasurer {
      public:
        explicit FontMeasurer(TextCache& texts) : texts(texts) {}
        float Width(const std::string& text, bool bold, bool markup, float pixelSize) override;

      private:
        TextCache& texts;
    };

    void UpdateOutputSize();
    SDL_FRect ToPixels(const Rect& canvasRect) const;
    SDL_FPoint ToPixels(Vec2 canvasPoint) const;
    // The item's clip within the canvas, in window pixels.
    SDL_Rect ClipOf(const DrawItem& item) const;
    void ClipTo(const DrawItem& item);
    // Marks the items of the list that cannot show in `hidden`, and their parts that cannot in `holes`.
    void FindHidden();
    void PaintItem(const DrawItem& item);
    // Paints an item everywhere in its clip but in `hole`.
    void PaintAround(const DrawItem& item, const SDL_Rect& hole);
    void PaintFill(const DrawItem& item);
    void PaintSprite(const DrawItem& item);
    void PaintSliced(const DrawItem& item, const SDL_FRect& rect, Vec2 pictureSize);
    // A plain panel drawn large, from its four corners rasterised alone; false when it is not one.
    bool PaintPlainPanel(const DrawItem& item, const SDL_FRect& rect);
    void PaintText(const DrawItem& item);
    // Copies (part of) a texture, turned by the item's rotation about its pivot.
    void Copy(SDL_Texture* texture, const SDL_Rect* source, const SDL_FRect& target, const DrawItem& item);
    void FillRounded(const SDL_FRect& rect, float radius, Color color, float rotation, SDL_FPoint pivot);

    SDL_Renderer* renderer;
    Engine& engine;
    TextCache& texts;
    SpriteCache& sprites;
    FontMeasurer measurer;
    DrawListBuilder builder;
    DrawList list;
    DrawList drawn;  // the list last painted, for onlyIfChanged
    bool anyDrawn = false;
    SDL_Rect drawnViewport{};
    Color drawnBackground;
    int outputHeight = 0;
    SDL_Rect viewport{};
    SDL_Rect currentClip{};
    std::vector<char> hidden;      // one per item of the list being painted
    std::vector<SDL_Rect> holes;   // what an opaque fill above leaves unseen, per item
    std::vector<PixelBox> covers;  // opaque rectangles above the item being looked at
    bool shortcuts = true;
    std::size_t leftOut = 0;
    bool sending = true;  // false while a hidden item is painted: no GPU calls
};

}  // namespace kf
