#pragma once
// The layout check every screen passes: each shown text lies inside its own rect and inside the
// canvas, is drawn large enough to read, no two labels' texts overlap (in one row as much as across
// panels), and nothing is drawn outside the canvas.
// It reads a frame's draw list; how large a text is laid out comes from the caller (estimated
// without a window, measured with its fonts in one). The window's test adds contrast from pixels.

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/DrawList.h"
#include "platform/core/Object.h"

namespace kf::test {

constexpr float CANVAS_W = 1920.0f;
constexpr float CANVAS_H = 1080.0f;
// The smallest size a text may be drawn at once it has shrunk to fit, in canvas units: about ten
// pixels in a 1280 x 720 window. Text is laid out at 28 or more; only long names and meanings
// that shrink come near this.
constexpr float MIN_TEXT_SIZE = 14.0f;

// A text as it is drawn: its item, the box its pixels take and the font size it is drawn at
// after shrinking, in canvas units.
struct ShownText {
    const DrawItem* item;
    Rect box;
    float drawnSize;
};

// How large a text item is laid out at its font size (wrapped at its rect's width when it wraps),
// before any shrinking to fit, in canvas units.
using TextSizer = std::function<Vec2(const DrawItem&)>;

// Without a window: widths as the headless renderer estimates them, lines at the rect's width,
// each taking 1.2 em: the glyphs of a line, not the font's whole line box (1.45 em), which
// leaves room above the tallest letters.
inline Vec2 EstimatedTextSize(const DrawItem& item) {
    float width = TextMeasurer::Estimate(item.text, item.bold, item.markup, item.fontSize);
    float lines = 1.0f;
    if (item.wrap && item.rect.w > 0.0f && width > item.rect.w) {
        lines = std::ceil(width / item.rect.w);
        width = item.rect.w;
    }
    return {width, lines * 1.2f * item.fontSize};
}

inline bool Contains(const Rect& outer, const Rect& inner, float slack = 1.0f) {
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
           inner.x + inner.w <= outer.x + outer.w + slack && inner.y + inner.h <= outer.y + outer.h + slack;
}

inline float OverlapArea(const Rect& a, const Rect& b) {
    float w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    float h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 0.0f && h > 0.0f ? w * h : 0.0f;
}

// The texts a player sees: not hidden under a mostly opaque item drawn after them (an overlay's
// panel, the pause backdrop) and not turned (a spinning sign is checked by its own test).
inline std::vector<ShownText> ShownTexts(const DrawList& list, const TextSizer& size) {
    std::vector<ShownText> shown;
    for (std::size_t i = 0; i < list.Size(); ++i) {
        const DrawItem& item = list[i];
        if (item.kind != DrawKind::Text || item.color.a <= 0.0f || item.text.empty()) continue;
        Vec2 laidOut = size(item);
        Vec2 fitted = FittedTextSize(item, laidOut, {item.rect.w, item.rect.h}, item.fontSize);
        Rect box{item.rect.x, item.rect.y, fitted.x, fitted.y};
        if (item.align == TextAlign::Center) box.x += (item.rect.w - fitted.x) * 0.5f;
        if (item.align == TextAlign::Right) box.x += item.rect.w - fitted.x;
        // y grows upward: a top-aligned text hangs from the rect's top.
        if (item.verticalAlign == TextVAlign::Middle) box.y += (item.rect.h - fitted.y) * 0.5f;
        if (item.verticalAlign == TextVAlign::Top) box.y += item.rect.h - fitted.y;
        bool covered = false;
        for (std::size_t j = i + 1; j < list.Size() && !covered; ++j)
            covered = list[j].kind != DrawKind::Text && list[j].color.a >= 0.5f && list[j].rotation == 0.0f &&
                      Contains(list[j].rect, box, 0.0f);
        if (item.clipped && OverlapArea(item.clip, box) < box.w * box.h * 0.99f)
            covered = true;  // scrolled out
        float drawnSize = laidOut.y > 0.0f ? item.fontSize * fitted.y / laidOut.y : item.fontSize;
        if (!covered && item.rotation == 0.0f) shown.push_back({&item, box, drawnSize});
    }
    return shown;
}

inline std::string Describe(const DrawItem& item) {
    return (item.object ? item.object->Name() : std::string("?")) + " '" + item.text + "'";
}

// Every fault found in one frame, one line each; empty when the layout is clean.
inline std::vector<std::string> LayoutFaults(const DrawList& list, const TextSizer& size) {
    std::vector<std::string> faults;
    const Rect canvas{0.0f, 0.0f, CANVAS_W, CANVAS_H};
    std::vector<ShownText> texts = ShownTexts(list, size);
    for (const ShownText& t : texts) {
        if (!Contains(t.item->rect, t.box))
            faults.push_back(Describe(*t.item) + ": the text is larger than its rect");
        if (!Contains(canvas, t.box)) faults.push_back(Describe(*t.item) + ": the text leaves the canvas");
        if (t.drawnSize < MIN_TEXT_SIZE)
            faults.push_back(Describe(*t.item) + ": drawn at " +
                             std::to_string(static_cast<int>(t.drawnSize)) + " units, too small to read");
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            // Items of one object are one label's text; any two labels must keep apart.
            const Object* a = texts[i].item->object;
            if (a && a == texts[j].item->object) continue;
            if (OverlapArea(texts[i].box, texts[j].box) > 4.0f)
                faults.push_back(Describe(*texts[i].item) + " and " + Describe(*texts[j].item) + " overlap");
        }
    for (const DrawItem& item : list) {
        if (item.kind == DrawKind::Text || item.rotation != 0.0f) continue;
        Rect drawn = item.clipped ? item.clip : item.rect;
        if (OverlapArea(drawn, item.rect) <= 0.0f) continue;  // clipped away entirely
        if (!Contains(canvas, item.rect, 2.0f))
            faults.push_back((item.object ? item.object->Name() : std::string("?")) +
                             ": drawn outside the canvas");
    }
    return faults;
}

}  // namespace kf::test
