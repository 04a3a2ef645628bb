#pragma once
// A frame as a list of things to draw, back to front (docs/drawing.md). Widgets fill it through a
// DrawContext; the window paints it and the headless renderer keeps it, for tests and the
// driver's `draw_list`. Every item is in canvas units (1920 x 1080, y up): world items are already
// seen through the camera. Each names its object, so tools can check a layout from the list.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/ScreenOrder.h"

namespace kf {

class Engine;
class Object;
class Widget;

enum class DrawKind : std::uint8_t { Fill, Sprite, Text };
enum class TextAlign : std::uint8_t { Left, Center, Right };
enum class TextVAlign : std::uint8_t { Top, Middle, Bottom };

// Border widths (left, bottom, right, top), e.g. of a nine-sliced picture.
struct Insets {
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    bool operator==(const Insets&) const = default;
    bool Empty() const { return left <= 0.0f && bottom <= 0.0f && right <= 0.0f && top <= 0.0f; }
};

struct DrawItem {
    DrawKind kind = DrawKind::Fill;
    const Object* object = nullptr;  // the owner; valid until the next frame step
    const Widget* widget = nullptr;
    bool world = false;     // drawn in the world layer; else on a canvas
    int layer = 0;          // 0 the world, then 1, 2, ... one per canvas in the order they draw
    int sortKey = 0;        // world items: their sort order; canvas items: their canvas's
    Rect rect;              // before rotation
    float rotation = 0.0f;  // degrees, counter-clockwise about `pivot`
    Vec2 pivot;
    Color color;           // the fill, the picture's tint or the text's colour
    bool clipped = false;  // drawn only inside `clip`
    Rect clip;

    // Fill: a rectangle, rounded by `cornerRadius`.
    float cornerRadius = 0.0f;

    // Sprite: a picture by resource path, or downloaded bytes under a name.
    std::string sprite;
    std::shared_ptr<const std::string> pictureBytes;
    bool preserveAspect = false;          // fitted inside `rect`, keeping its proportions
    Rect source{0.0f, 0.0f, 1.0f, 1.0f};  // the part of the picture drawn, in fractions (y up)
    Insets slice;                         // nine-slice borders in the picture's own pixels; none when empty
    Insets sliceDrawn;                    // those borders as drawn

    // Text: laid out inside `rect`.
    std::string text;
    bool markup = true;  // <b>…</b> marks bold runs
    bool bold = false;
    float fontSize = 0.0f;  // the object's scale included
    float scale = 1.0f;     // the object's world scale, already in `rect` and `fontSize`
    TextAlign align = TextAlign::Center;
    TextVAlign verticalAlign = TextVAlign::Middle;
    bool wrap = false;
    bool shrinkToFit = false;  // drawn smaller rather than wider than `rect`
    float minShrink = 0.0f;    // shrinking keeps at least this share of the height; the glyphs narrow instead

    // Equal items draw the same pixels: a frame whose list equals the last one need not redraw.
    bool operator==(const DrawItem&) const = default;
};

// The size a text item is drawn at, given the size of its laid-out text at its font size (`em`):
// a shrink-to-fit text wider than its rect is scaled down to the rect's width (keeping at least
// `minShrink` of its height, narrowing the glyphs for the rest), and one wrapped onto more lines
// than the rect holds is scaled down to its height. Any units, the same for all three.
Vec2 FittedTextSize(const DrawItem& item, Vec2 laidOut, Vec2 rectSize, float em);

// Text without its <b>…</b> marks.
std::string PlainText(std::string_view markup);

// The items of one frame. Clearing keeps the storage, so a steady screen allocates nothing.
class DrawList {
  public:
    void Clear() { count = 0; }
    DrawItem& Add(DrawKind kind);
    std::size_t Size() const { return count; }
    bool Empty() const { return count == 0; }
    const DrawItem& operator[](std::size_t i) const { return items[i]; }
    DrawItem& operator[](std::size_t i) { return items[i]; }
    const DrawItem* begin() const { return items.data(); }
    const DrawItem* end() const { return items.data() + count; }

  private:
    std::vector<DrawItem> items;
    std::size_t count = 0;
};

// How wide a line of text draws, in pixels at a pixel size. The window measures with its fonts;
// without one, Estimate gives a steady guess (kana and kanji one em, Latin about half).
class TextMeasurer {
  public:
    virtual ~TextMeasurer() = default;
    virtual float Width(const std::string& text, bool bold, bool markup, float pixelSize) = 0;
    static float Estimate(std::string_view text, bool bold, bool markup, float pixelSize);
};

class EstimatingTextMeasurer : public TextMeasurer {
  public:
    float Width(const std::string& text, bool bold, bool markup, float pixelSize) override {
        return Estimate(text, bold, markup, pixelSize);
    }
};

// What a widget draws with: its object's rect and look, and the items it adds. Rects, font sizes
// and radii are given in the object's own units (world units for world objects, canvas units
// under a canvas); the context turns them into canvas units and gives each item the object's
// rotation, clip, layer and sort key.
class DrawContext {
  public:
    const Object& Obj() const { return *object; }
    bool World() const { return world; }
    // The object's rect (scale included, before rotation) in its own units.
    const Rect& ObjectRect() const { return objectRect; }
    // The object's world scale; Text multiplies font sizes by it.
    float Scale() const { return scale; }
    // The product of the tints of the object's widgets (a button's state).
    const Color& Tint() const { return tint; }
    // A length in the object's units as canvas units (a nine-slice border, a minimum size).
    float CanvasUnits(float ownUnits) const { return ownUnits * unit; }
    // Screen pixels per unit of the object's, for sizes that must stay a pixel or more.
    float PixelsPerUnit() const { return unit * pixelsPerCanvasUnit; }
    // Unscaled seconds since the engine started: a caret blinks on while the game is paused.
    double RealSeconds() const;
    // How many times its font size a label draws at most: above 1 while the player asks for
    // larger text.
    float TextScale() const { return textScale; }

    DrawItem& Fill(const Rect& rect, Color color, float cornerRadius = 0.0f);
    DrawItem& Sprite(const Rect& rect, Color color, const std::string& sprite,
                     std::shared_ptr<const std::string> pictureBytes = nullptr);
    // Text at `fontSize` (the object's scale is applied), centred in `rect` unless told otherwise.
    DrawItem& Text(const Rect& rect, std::string_view text, float fontSize, Color color);
    // How wide one line of text draws at `fontSize` (scale applied), in the object's units.
    float TextWidth(const std::string& text, float fontSize, bool bold = false, bool markup = false) const;
    // Items added until PopClip draw only inside `rect` (and inside any clip already in force).
    void PushClip(const Rect& rect);
    void PopClip();

  private:
    friend class DrawListBuilder;
    DrawItem& Add(DrawKind kind, const Rect& rect);
    Rect ToCanvas(const Rect& r) const;

    const Engine* engine = nullptr;
    DrawList* list = nullptr;
    TextMeasurer* measurer = nullptr;
    const Object* object = nullptr;
    const Widget* widget = nullptr;
    bool world = false;
    Rect objectRect;
    float scale = 1.0f;
    Color tint;
    float rotation = 0.0f;
    Vec2 pivot;         // canvas units
    Vec2 origin;        // where (0, 0) of the object's units is on the canvas
    float unit = 1.0f;  // canvas units per own unit
    float pixelsPerCanvasUnit = 1.0f;
    float textScale = 1.0f;
    int layer = 0;
    int sortKey = 0;
    std::vector<Rect> clips;  // canvas units, innermost last
};

// Fills a draw list with what the engine's shown objects draw now, in drawing order. Keep one
// per renderer: it reuses its storage from frame to frame.
class DrawListBuilder {
  public:
    void Build(const Engine& engine, DrawList& list, TextMeasurer& measurer);

  private:
    void DrawObject(const OrderedObject& entry, bool world);
    ScreenOrder order;
    DrawContext ctx;
    Vec2 worldOrigin;        // where world (0, 0) is on the canvas
    float worldUnit = 1.0f;  // canvas units per world unit
};

}  // namespace kf
