/*
 * Maps the pointer's x across the object's rect to a value in 0..1 and draws it as a track, a fill
 * and a knob. Presses and drags go through SetFromPointer to SetValue, which calls the listeners
 * only when the clamped value differs; Configure and SetValueWithoutNotify change it silently.
 */
#include "platform/core/ui/Slider.h"

#include <algorithm>

#include "platform/core/DrawList.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Object.h"
#include "platform/core/ScreenData.h"
#include "platform/core/ui/WidgetValues.h"

namespace kf {
namespace {

const Color TRACK{1.0f, 1.0f, 1.0f, 0.28f};
const Color FILL = Color::FromBytes(110, 190, 255);
const Color HANDLE{1.0f, 1.0f, 1.0f, 1.0f};
constexpr float DISABLED_ALPHA = 0.45f;
// The track and the handle stay visible on a very small slider: at least this many pixels.
constexpr float MIN_TRACK_PIXELS = 4.0f;
constexpr float MIN_HANDLE_PIXELS = 8.0f;

}  // namespace

void Slider::SetValue(float v) {
    float clamped = ui::Clamp01(v);
    if (clamped == value) return;
    value = clamped;
    // Looping over a copy lets a listener add another without invalidating the loop; the added one
    // is first called at the next change.
    auto actions = onChanged;
    for (auto& action : actions)
        action(value);
}

void Slider::SetValueWithoutNotify(float v) {
    value = ui::Clamp01(v);
}

void Slider::SetFromPointer(Vec2 point) {
    if (!interactable) return;
    Rect r = Obj().WorldRect();
    // In a rect starting at x 100 and 200 wide, a point at 150 gives 0.25. Points beyond either
    // end clamp to 0 or 1.
    if (r.w > 0.0f) SetValue((point.x - r.x) / r.w);
}

void Slider::Draw(DrawContext& ctx) const {
    const Rect& r = ctx.ObjectRect();
    if (r.w <= 0.0f || r.h <= 0.0f) return;
    // The size of one pixel in drawing units; 0 switches the pixel minimums off.
    float pixel = ctx.PixelsPerUnit() > 0.0f ? 1.0f / ctx.PixelsPerUnit() : 0.0f;
    float alpha = interactable ? 1.0f : DISABLED_ALPHA;
    auto faded = [alpha](Color c) {
        c.a *= alpha;
        return c;
    };
    float trackH = std::max(MIN_TRACK_PIXELS * pixel, r.h * 0.22f);
    Rect track{r.x, r.y + (r.h - trackH) * 0.5f, r.w, trackH};
    ctx.Fill(track, faded(TRACK), trackH * 0.5f);
    Rect filled{track.x, track.y, track.w * value, trackH};
    if (filled.w > 0.0f) ctx.Fill(filled, faded(FILL), trackH * 0.5f);
    float knob = std::max(MIN_HANDLE_PIXELS * pixel, r.h * 0.8f);
    // The knob is centred on the end of the fill, so at 0 and at 1 half of it reaches past the
    // rect.
    ctx.Fill({r.x + filled.w - knob * 0.5f, r.y + (r.h - knob) * 0.5f, knob, knob}, faded(HANDLE),
             knob * 0.5f);
}

void Slider::Configure(const ComponentSettings& s) {
    value = ui::Clamp01(s.Float("value", value));
    interactable = s.Bool("interactable", interactable);
}

void Slider::Describe(JsonWriter& out) const {
    out.Set("value", value);
    out.Set("interactable", interactable);
}

}  // namespace kf
