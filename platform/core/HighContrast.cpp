#include "platform/core/HighContrast.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/DrawList.h"

namespace kf {

namespace {

// A fill at least this light takes black text; below it, white text. Text on a picture keeps
// the side it was made on: light text from this luminance up.
constexpr double LIGHT_FROM = 0.2;
constexpr double LIGHT_TEXT = 0.4;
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
    // Which way each backdrop went (-1 not yet, 0 dark, 1 light): a second text on it goes the
    // same way rather than pushing it back.
    std::vector<std::int8_t> went(list.Size(), -1);
    for (std::size_t i = 0; i < list.Size(); ++i) {
        DrawItem& text = list[i];
        if (text.kind != DrawKind::Text) continue;
        Vec2 middle{text.rect.x + text.rect.w * 0.5f, text.rect.y + text.rect.h * 0.5f};
        // What the text stands on: the last thing drawn before it under its middle, as it is seen
        // there (a translucent panel over the field counts as the blend), then drawn solid.
        DrawItem* under = Under(list, i, middle);
        bool light = false;
        if (under && went[static_cast<std::size_t>(under - &list[0])] >= 0) {
            light = went[static_cast<std::size_t>(under - &list[0])] == 1;
        } else if (under && under->kind == DrawKind::Sprite) {
            // A picture's own colours are not known here: the text as made says which way it goes
            // (light text on a dark face, dark text on a light one), and the tint is pushed so far
            // that any face is dark enough, or a light face light enough.
            light = Luminance(text.color) < LIGHT_TEXT;
            under->color =
                Push(SeenAt(list, i, middle, background), light, light ? LIGHT_FILL / FACE_SHARE : DARK);
        } else if (under) {
            Color seen = SeenAt(list, i, middle, background);
            light = Luminance(seen) >= LIGHT_FROM;
            under->color = Push(seen, light, light ? LIGHT_FILL : DARK);
        } else {
            light = Luminance(background) >= LIGHT_FROM;
        }
        if (under) went[static_cast<std::size_t>(under - &list[0])] = light ? 1 : 0;
        // Solid too, but for the last quarter of a fade.
        float a = text.color.a >= 0.25f ? 1.0f : text.color.a;
        text.color = light ? Color{0, 0, 0, a} : Color{1, 1, 1, a};
    }
}

}  // namespace kf
