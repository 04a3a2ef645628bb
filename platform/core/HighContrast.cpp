#include "platform/core/HighContrast.h"

#include <algorithm>
#include <cmath>

#include "platform/core/DrawList.h"

namespace kf {

namespace {

// A backdrop at least this light takes black text; below it, white text.
constexpr double LIGHT_FROM = 0.2;
// Where light and dark backdrops are pushed to. The game's pictures under text (buttons, panels,
// blocks, bank items) have light faces tinted by their colour; a face is at least this share of
// white, so a picture's tint is pushed further than a fill.
constexpr double LIGHT_FILL = 0.45;
constexpr double FACE_SHARE = 0.8;
constexpr double DARK = 0.04;

bool IsBackdrop(const DrawItem& item, Vec2 at) {
    if (item.kind == DrawKind::Text || item.color.a <= 0.02f) return false;
    if (!item.rect.Contains(at)) return false;
    return !item.clipped || item.clip.Contains(at);
}

Color Mix(Color c, Color towards, float t) {
    return {c.r + (towards.r - c.r) * t, c.g + (towards.g - c.g) * t, c.b + (towards.b - c.b) * t, c.a};
}

// The colour moved towards `target` just far enough that its luminance passes `bound`
// (at least it when `lighter`, at most it otherwise).
Color Push(Color c, bool lighter, double bound) {
    auto passes = [&](Color x) {
        double l = HighContrast::Luminance(x);
        return lighter ? l >= bound : l <= bound;
    };
    if (passes(c)) return c;
    Color target = lighter ? Color{1, 1, 1, c.a} : Color{0, 0, 0, c.a};
    float lo = 0.0f, hi = 1.0f;
    for (int i = 0; i < 20; ++i) {
        float mid = (lo + hi) * 0.5f;
        if (passes(Mix(c, target, mid)))
            hi = mid;
        else
            lo = mid;
    }
    return Mix(c, target, hi);
}

// The last item before `end` that is drawn under `at`, or null.
DrawItem* Under(DrawList& list, std::size_t end, Vec2 at) {
    for (std::size_t j = end; j-- > 0;)
        if (IsBackdrop(list[j], at)) return &list[j];
    return nullptr;
}

// The colour the player sees at `at` once the items before `end` are drawn (a picture counted as
// its tint): translucent items blended over what is under them, a few deep.
Color SeenAt(DrawList& list, std::size_t end, Vec2 at, Color background, int depth = 0) {
    DrawItem* top = Under(list, end, at);
    if (!top || depth > 4) return {background.r, background.g, background.b, 1};
    Color c = top->color;
    if (c.a >= 1.0f) return {c.r, c.g, c.b, 1};
    auto index = static_cast<std::size_t>(top - &list[0]);
    Color below = SeenAt(list, index, at, background, depth + 1);
    return {c.r * c.a + below.r * (1 - c.a), c.g * c.a + below.g * (1 - c.a), c.b * c.a + below.b * (1 - c.a),
            1};
}

}  // namespace

double HighContrast::Luminance(Color c) {
    auto channel = [](float v) {
        double s = std::clamp(static_cast<double>(v), 0.0, 1.0);
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

double HighContrast::Contrast(Color a, Color b) {
    double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void HighContrast::Apply(DrawList& list, Color background) {
    for (std::size_t i = 0; i < list.Size(); ++i) {
        DrawItem& text = list[i];
        if (text.kind != DrawKind::Text) continue;
        Vec2 middle{text.rect.x + text.rect.w * 0.5f, text.rect.y + text.rect.h * 0.5f};
        // What the text stands on: the last thing drawn before it under its middle, as it is seen
        // there (a translucent panel over the field counts as the blend), then drawn solid.
        DrawItem* under = Under(list, i, middle);
        bool light = false;
        if (under) {
            double share = under->kind == DrawKind::Sprite ? FACE_SHARE : 1.0;
            Color seen = SeenAt(list, i, middle, background);
            light = Luminance(seen) * share >= LIGHT_FROM;
            under->color = Push(seen, light, light ? LIGHT_FILL / share : DARK);
        } else {
            light = Luminance(background) >= LIGHT_FROM;
        }
        float a = text.color.a;
        text.color = light ? Color{0, 0, 0, a} : Color{1, 1, 1, a};
    }
}

}  // namespace kf
