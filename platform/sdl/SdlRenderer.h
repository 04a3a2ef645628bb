#pragma once
// Paints the frame's draw list into the window (docs/drawing.md): the camera's background over
// the letterboxed canvas (black bars outside it), then every item of the list in its order —
// fills, pictures (tinted, nine-sliced, turned) and text — each inside its clip and the canvas.

#include <SDL.h>

#include <cstdint>
#include <unordered_map>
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
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;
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
    // The kept layer: items that have stayed the same for SETTLED_FRAMES frames, and that nothing
    // changing is drawn under, are painted once into a texture of the window's size, which each
    // frame copies (unblended) in place of the clear and those items; only the rest is painted.
    // Where one of its items changes or goes, or, at most every REBUILD_FRAMES frames, where more
    // items have settled, the layer is painted again in those items' rectangles only (wholly when
    // they cover half the canvas). Off with the shortcuts, or on its own.
    void SetKeptLayer(bool value) { keptLayer = value; }
    // The next frame paints the kept layer afresh (the renderer lost its textures' pixels).
    void ForgetKeptLayer() { layerReady = false; }
    // How many items the last frame took from the kept layer, and how often it was painted.
    std::size_t LayerItems() const { return lastLayerItems; }
    std::uint64_t LayerPaints() const { return layerPaints; }
    static constexpr int SETTLED_FRAMES = 90;
    static constexpr std::uint64_t REBUILD_FRAMES = 30;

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
    void FindHidden(const std::vector<std::uint32_t>& order);
    void PaintItem(const DrawItem& item);
    // Paints an item everywhere in its clip but in `hole`.
    void PaintAround(const DrawItem& item, const SDL_Rect& hole);
    void PaintFill(const DrawItem& item);
    void PaintSprite(const DrawItem& item);
    void PaintSliced(const DrawItem& item, const SDL_FRect& rect, Vec2 pictureSize);
    // A plain panel drawn large, from its four corners rasterised alone; false when it is not one.
    bool PaintPlainPanel(const DrawItem& item, const SDL_FRect& rect);
    void PaintText(const DrawItem& item);
    // Where a text item's texture goes (window pixels); null when it draws nothing.
    SDL_Texture* PlaceText(const DrawItem& item, SDL_FRect& target);
    // The window pixels an item may touch, within its clip.
    PixelBox Bounds(const DrawItem& item);
    // Decides which items come from the kept layer (`inLayer`), painting it anew when needed.
    void SortIntoLayers();
    // Paints the layer's items (`inLayer`) into it: everywhere, or only inside `where`.
    bool PaintLayer(const std::vector<PixelBox>* where);
    // Paints those items of the list, in order, with the shortcuts among them.
    void PaintInOrder(const std::vector<std::uint32_t>& order);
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

    // An item from frame to frame: its object and its place among that object's items.
    struct ItemKey {
        const Object* object = nullptr;
        std::uint32_t ordinal = 0;
        bool operator==(const ItemKey&) const = default;
    };
    struct ItemKeyHash {
        std::size_t operator()(const ItemKey& k) const {
            return std::hash<const void*>()(k.object) ^
                   (static_cast<std::size_t>(k.ordinal) * 0x9E3779B97F4A7C15ull);
        }
    };
    struct Aged {
        DrawItem item;
        int age = 0;             // frames it has stayed the same
        std::uint64_t seen = 0;  // the last frame it was in the list
    };
    bool keptLayer = true;
    std::unordered_map<ItemKey, Aged, ItemKeyHash> ages;
    struct Layered {
        DrawItem item;
        PixelBox box;
        std::uint64_t seen = 0;
    };
    std::unordered_map<ItemKey, Layered, ItemKeyHash> layerItems;  // what the layer holds
    std::vector<PixelBox> regions;                                 // where the layer is painted again
    bool restricted = false;                                       // painting only inside `restriction`
    SDL_Rect restriction{};
    std::vector<ItemKey> keys;     // per item of the list
    std::vector<PixelBox> bounds;  // per item of the list
    std::vector<char> inLayer;     // per item of the list
    std::vector<char> candidates;  // what a layer painted now would hold
    std::vector<PixelBox> dynamicBoxes;
    SDL_Texture* layer = nullptr;
    int layerWidth = 0;
    int layerHeight = 0;
    bool layerReady = false;
    std::uint64_t frames = 0;
    std::uint64_t layerBuilt = 0;
    std::uint64_t layerPaints = 0;
    std::size_t lastLayerItems = 0;
    Color drawnBackgroundNow;
};

}  // namespace kf
