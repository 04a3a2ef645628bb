/*
 * Turns the objects on show into a flat list of draw items in canvas units. Build collects the
 * drawing order, works out the camera's mapping once, then draws world objects before canvas ones,
 * so that later items cover earlier ones. For each object, DrawObject loads one shared context
 * with its placement, tint and clip, and the enabled widgets add their items through it.
 */
#include "platform/core/DrawList.h"

#include <algorithm>

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/HighContrast.h"
#include "platform/core/Look.h"
#include "platform/core/Widget.h"
#include "platform/core/ui/Camera.h"

namespace kf {

DrawItem& DrawList::Add(DrawKind kind) {
    // Slots past `count` are left from earlier frames and are used again before the vector grows.
    // Growing may move the items, so a reference returned by an earlier Add must not be kept
    // across this call.
    if (count == items.size()) items.emplace_back();
    DrawItem& item = items[count++];
    // The strings keep their buffers, so a steady screen draws without allocating.
    std::string text = std::move(item.text);
    std::string sprite = std::move(item.sprite);
    // Puts every field back to its default, so nothing of the slot's former item shows through;
    // its share of any downloaded picture is let go here as well.
    item = DrawItem{};
    text.clear();
    sprite.clear();
    item.text = std::move(text);
    item.sprite = std::move(sprite);
    item.kind = kind;
    return item;
}

std::string PlainText(std::string_view markup) {
    std::string out;
    out.reserve(markup.size());
    for (std::size_t i = 0; i < markup.size();) {
        // Marks are dropped one by one without pairing them, so a stray "</b>" vanishes too, while
        // other tags stay as text. Near the end of the string, compare looks only at what is left,
        // so it cannot read past it.
        if (markup.compare(i, 3, "<b>") == 0) {
            i += 3;
        } else if (markup.compare(i, 4, "</b>") == 0) {
            i += 4;
        } else {
            out += markup[i++];
        }
    }
    return out;
}

float TextMeasurer::Estimate(std::string_view text, bool bold, bool markup, float pixelSize) {
    std::string plain = markup ? PlainText(text) : std::string(text);
    float ems = 0.0f;
    for (char c : plain) {
        auto byte = static_cast<unsigned char>(c);
        // UTF-8 continuation bytes add nothing, so a character counts once, by its first byte. "ab
        // 漢" is 0.55 + 0.55 + 0.3 + 1.0 = 2.4 ems: 48 pixels at size 20, or 50.4 in bold.
        if ((byte & 0xC0) == 0x80) continue;  // inside a character
        ems += byte == ' ' ? 0.3f : byte < 0x80 ? 0.55f : 1.0f;
    }
    return ems * pixelSize * (bold ? 1.05f : 1.0f);
}

// --- The context a widget draws with ----------------------------------------------------------

double DrawContext::RealSeconds() const {
    return Clock::TicksToSeconds(engine->GetClock().UnscaledNow());
}

Rect DrawContext::ToCanvas(const Rect& r) const {
    return {origin.x + r.x * unit, origin.y + r.y * unit, r.w * unit, r.h * unit};
}

DrawItem& DrawContext::Add(DrawKind kind, const Rect& rect) {
    DrawItem& item = list->Add(kind);
    item.object = object;
    item.widget = widget;
    item.world = world;
    item.layer = layer;
    item.sortKey = sortKey;
    item.rect = ToCanvas(rect);
    item.rotation = rotation;
    item.pivot = pivot;
    if (!clips.empty()) {
        item.clipped = true;
        // The innermost clip is enough, because PushClip has already cut it to the ones around it.
        item.clip = clips.back();
    }
    return item;
}

DrawItem& DrawContext::Fill(const Rect& rect, Color color, float cornerRadius) {
    DrawItem& item = Add(DrawKind::Fill, rect);
    item.color = color;
    item.cornerRadius = cornerRadius * unit;
    return item;
}

DrawItem& DrawContext::Sprite(const Rect& rect, Color color, const std::string& sprite,
                              std::shared_ptr<const std::string> pictureBytes) {
    DrawItem& item = Add(DrawKind::Sprite, rect);
    item.color = color;
    item.sprite = sprite;
    item.pictureBytes = std::move(pictureBytes);
    return item;
}

DrawItem& DrawContext::Text(const Rect& rect, std::string_view text, float fontSize, Color color) {
    DrawItem& item = Add(DrawKind::Text, rect);
    item.text = text;
    // Only the font size is multiplied by the object's scale: the rects widgets work from include
    // it already.
    item.fontSize = fontSize * scale * unit;
    item.scale = scale;
    item.color = color;
    return item;
}

Vec2 FittedTextSize(const DrawItem& item, Vec2 laidOut, Vec2 rectSize, float em) {
    Vec2 size = laidOut;
    if (!item.shrinkToFit) return size;
    if (size.x > rectSize.x && rectSize.x > 0.0f) {
        float shrink = rectSize.x / size.x;
        // Text laid out 200 x 40 in a rect 100 wide has a shrink of 0.5; with `minShrink` 0.8 it
        // draws 100 x 32, its glyphs narrowed for the rest.
        size.y *= std::max(shrink, item.minShrink);
        size.x = rectSize.x;
    }
    // Text wrapped onto more lines than the rect holds draws smaller, not past its bottom; a
    // single line keeps its size.
    bool severalLines = size.y > em * 1.8f;
    if (item.wrap && severalLines && size.y > rectSize.y && rectSize.y > 0.0f) {
        size.x *= rectSize.y / size.y;
        size.y = rectSize.y;
    }
    return size;
}

float DrawContext::TextWidth(const std::string& text, float fontSize, bool bold, bool markup) const {
    float pixelsPerUnit = unit * pixelsPerCanvasUnit;
    // Written as a negated test so that NaN is turned away along with zero, before the division
    // below.
    if (text.empty() || !(pixelsPerUnit > 0.0f)) return 0.0f;
    return measurer->Width(text, bold, markup, fontSize * scale * pixelsPerUnit) / pixelsPerUnit;
}

void DrawContext::PushClip(const Rect& rect) {
    Rect c = ToCanvas(rect);
    clips.push_back(clips.empty() ? c : clips.back().Intersect(c));
}

void DrawContext::PopClip() {
    if (!clips.empty()) clips.pop_back();
}

// --- Building the list ------------------------------------------------------------------------

void DrawListBuilder::Build(const Engine& engine, DrawList& list, TextMeasurer& measurer) {
    list.Clear();
    order.Collect(engine);
    ctx.engine = &engine;
    ctx.list = &list;
    ctx.measurer = &measurer;
    ctx.pixelsPerCanvasUnit = engine.CanvasScale();
    Look look = engine.CurrentLook();
    ctx.textScale = look.TextScale();
    worldOrigin = engine.WorldToCanvas({0.0f, 0.0f});
    // The distance between two mapped points gives the scale without the camera's offset: a camera
    // with `halfHeight` 5 yields 1080 / 10 = 108 canvas units per world unit.
    worldUnit = engine.WorldToCanvas({1.0f, 0.0f}).x - worldOrigin.x;
    for (const OrderedObject& entry : order.World())
        DrawObject(entry, true);
    for (const OrderedObject& entry : order.Ui())
        DrawObject(entry, false);
    // The context lives on between frames, and these objects may be removed before the next one.
    ctx.object = nullptr;
    ctx.widget = nullptr;
    if (look.highContrast) {
        const Camera* camera = engine.MainCamera();
        HighContrast::Apply(list, camera ? camera->background : Camera::DEFAULT_BACKGROUND);
    }
}

void DrawListBuilder::DrawObject(const OrderedObject& entry, bool world) {
    const Object& o = *entry.object;
    Color tint{1, 1, 1, 1};
    bool any = false;
    // A first pass multiplies the tints, so that a widget drawn early already has the tint of one
    // that comes later on the same object.
    for (const auto& c : o.Components()) {
        if (const Widget* w = c->AsWidget(); w && w->Enabled()) {
            tint = tint * w->Tint();
            any = true;
        }
    }
    if (!any) return;
    ctx.object = &o;
    ctx.world = world;
    ctx.objectRect = o.WorldRect();
    ctx.scale = o.WorldScale();
    ctx.tint = tint;
    ctx.rotation = o.WorldRotation();
    ctx.origin = world ? worldOrigin : Vec2{};
    ctx.unit = world ? worldUnit : 1.0f;
    Vec3 p = o.Position();
    ctx.pivot = ctx.origin + Vec2{p.x, p.y} * ctx.unit;
    ctx.layer = entry.layer;
    ctx.sortKey = entry.sortKey;
    // Starting afresh keeps a clip that a widget left pushed from reaching the next object.
    ctx.clips.clear();
    if (entry.clipped) ctx.clips.push_back(entry.clip);
    for (const auto& c : o.Components()) {
        const Widget* w = c->AsWidget();
        if (!w || !w->Enabled()) continue;
        ctx.widget = w;
        w->Draw(ctx);
    }
}

}  // namespace kf
