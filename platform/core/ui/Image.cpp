/*
 * Keeps a picture's source and look and draws them as one item: a plain fill when there is no
 * source, otherwise a sprite. The source is a resource path or a shared buffer of bytes, and with
 * a buffer `sprite` holds the name given for it. Both setters raise `revision` when they replace
 * the source.
 */
#include "platform/core/ui/Image.h"

#include "platform/core/JsonWriter.h"
#include "platform/core/Log.h"
#include "platform/core/ScreenData.h"
#include "platform/core/ui/WidgetValues.h"

namespace kf {

void Image::SetSprite(std::string resourcePath) {
    // The same path still counts as a change while bytes are held, because they have to be
    // released for the path to stand alone.
    if (resourcePath == sprite && !bytes) return;
    sprite = std::move(resourcePath);
    bytes.reset();
    ++revision;
}

bool Image::SetSpriteBytes(std::string data, std::string name) {
    if (data.empty() || data.size() > MAX_PICTURE_BYTES) {
        Log::Error("Image Load Error: " + name);
        return false;
    }
    // A new buffer is made instead of changing the old one, so any holder of the earlier pointer
    // keeps its bytes.
    bytes = std::make_shared<const std::string>(std::move(data));
    sprite = std::move(name);
    ++revision;
    return true;
}

void Image::Configure(const ComponentSettings& s) {
    sprite = s.String("sprite", sprite);
    color = s.ColorValue("color", color);
    sortOrder = s.Int("sortOrder", sortOrder);
    cornerRadius = s.Float("cornerRadius", cornerRadius);
    preserveAspect = s.Bool("preserveAspect", preserveAspect);
    if (std::vector<float> b = s.FloatList("slice", 4, 4); !b.empty()) {
        for (float v : b)
            if (v < 0.0f) s.Fail("slice borders must not be negative");
        slice = {b[0], b[1], b[2], b[3]};
    }
    pixelsPerUnit = s.Float("pixelsPerUnit", pixelsPerUnit);
    // Written as a negation so that NaN fails too; Draw divides by this value.
    if (!(pixelsPerUnit > 0.0f)) s.Fail("pixelsPerUnit must be positive");
    if (std::vector<float> r = s.FloatList("source", 4, 4); !r.empty()) {
        // [0.5, 0, 0.5, 1] is the right half and passes; [0.5, 0, 0.6, 1] reaches 1.1 and fails.
        if (r[0] < 0.0f || r[1] < 0.0f || r[2] <= 0.0f || r[3] <= 0.0f || r[0] + r[2] > 1.0f ||
            r[1] + r[3] > 1.0f)
            s.Fail("source must be a part [x, y, w, h] of the picture, in fractions of it");
        source = {r[0], r[1], r[2], r[3]};
    }
}

void Image::Draw(DrawContext& ctx) const {
    Color c = color * ctx.Tint();
    const Rect& rect = ctx.ObjectRect();
    if (c.a <= 0.0f || rect.w <= 0.0f || rect.h <= 0.0f) return;
    if (sprite.empty() && !bytes) {
        ctx.Fill(rect, c, cornerRadius);
        return;
    }
    DrawItem& item = ctx.Sprite(rect, c, sprite, bytes);
    item.preserveAspect = preserveAspect;
    item.source = source;
    if (!slice.Empty()) {
        // Turns picture pixels into drawn units: if CanvasUnits(1) gives 1.5 and pixelsPerUnit is
        // 2, k is 0.75 and a 20 pixel border is drawn 15 wide.
        float k = ctx.CanvasUnits(1.0f) / pixelsPerUnit;
        item.slice = slice;
        item.sliceDrawn = {slice.left * k, slice.bottom * k, slice.right * k, slice.top * k};
    }
}

void Image::Summarize(WidgetSummary& out) const {
    out.color = color;
    out.sprite = sprite;
}

void Image::Describe(JsonWriter& out) const {
    out.Set("sprite", sprite);
    out.Set("color", ui::ColorItems(color));
    out.Set("downloaded", static_cast<bool>(bytes));
}

}  // namespace kf
