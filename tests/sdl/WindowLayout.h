#pragma once
// The layout check in a real window: the draw-list check with text measured by the window's
// fonts, and every shown text's contrast with the pixels behind it, read from the frame. Each
// checked frame is also written as a PNG under the build folder's layout-shots/, for a person to
// look at after a run.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "app/StartGameOp.h"
#include "platform/sdl/TextCache.h"
#include "tests/layout/LayoutCheck.h"
#include "tests/sdl/WindowFixture.h"

namespace kf::test {

inline Rgb FromColor(Color c) {
    return {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
            static_cast<int>(std::lround(c.b * 255))};
}

inline double Luminance(Rgb c) {
    auto channel = [](int v) {
        double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

inline double Contrast(Rgb a, Rgb b) {
    double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class WindowLayout : public WindowTest {
  protected:
    // The colour most pixels of the rect (window pixels, rows from the top) have: what a text
    // stands on.
    // `inner`, when given, is left out: a ring around a text whose glyphs fill most of its box.
    // `ink`, when given, is a text's colour, read inside its box: pixels near it are the glyphs
    // and are left out, unless they are nearly all the pixels there (a text in the colour of what
    // it stands on), when the vote is taken over all of them.
    Rgb Background(const SDL_Rect& r, const SDL_Rect* inner = nullptr, const Rgb* ink = nullptr) const {
        std::map<int, int> counts, inkCounts;
        int total = 0, nearInk = 0;
        for (int y = std::max(0, r.y); y < std::min(height, r.y + r.h); ++y)
            for (int x = std::max(0, r.x); x < std::min(width, r.x + r.w); ++x) {
                if (inner && x >= inner->x && x < inner->x + inner->w && y >= inner->y &&
                    y < inner->y + inner->h)
                    continue;
                Rgb c = At(x, y);
                int key = (c.r / 8) << 10 | (c.g / 8) << 5 | (c.b / 8);
                ++total;
                if (ink && std::abs(c.r - ink->r) <= 24 && std::abs(c.g - ink->g) <= 24 &&
                    std::abs(c.b - ink->b) <= 24) {
                    ++nearInk;
                    ++inkCounts[key];
                } else {
                    ++counts[key];
                }
            }
        if (4 * (total - nearInk) < total)
            for (const auto& [key, n] : inkCounts)
                counts[key] += n;
        auto best = std::max_element(counts.begin(), counts.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
        int key = best == counts.end() ? 0 : best->first;
        return {(key >> 10 & 31) * 8 + 4, (key >> 5 & 31) * 8 + 4, (key & 31) * 8 + 4};
    }
    // The item a text is drawn on: the last one before it (not a text, not turned, not clear)
    // whose rect holds the text's box. None when the text stands on the camera's backdrop.
    static const DrawItem* DrawnUnder(const DrawList& list, const DrawItem& text, const Rect& box) {
        const DrawItem* under = nullptr;
        for (std::size_t i = 0; i < list.Size() && &list[i] != &text; ++i) {
            const DrawItem& item = list[i];
            if (item.kind != DrawKind::Text && item.rotation == 0.0f && item.color.a > 0.0f &&
                Contains(item.clipped ? Intersection(item.rect, item.clip) : item.rect, box))
                under = &item;
        }
        return under;
    }
    static Rect Intersection(const Rect& a, const Rect& b) {
        float x = std::max(a.x, b.x), y = std::max(a.y, b.y);
        return {x, y, std::max(0.0f, std::min(a.x + a.w, b.x + b.w) - x),
                std::max(0.0f, std::min(a.y + a.h, b.y + b.h) - y)};
    }
    // Whether `outer` covers all of `inner`.
    static bool Holds(const SDL_Rect& outer, const SDL_Rect& inner) {
        return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
               inner.y + inner.h <= outer.y + outer.h;
    }
    // A rect in canvas units as window pixels (rows counted from the top).
    SDL_Rect PixelRect(const Rect& r) const {
        Vec2 a = engine->CanvasToScreen({r.x, r.y});
        Vec2 b = engine->CanvasToScreen({r.x + r.w, r.y + r.h});
        return {static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(height - b.y)),
                static_cast<int>(std::lround(b.x - a.x)), static_cast<int>(std::lround(b.y - a.y))};
    }
    // How large the window lays out a text at `fontSize` canvas units, in window pixels.
    Vec2 LaidOutPixels(const std::string& text, bool bold, bool markup, float fontSize, float wrapWidth,
                       bool wrap, TextAlign align) {
        float pixels = fontSize * engine->CanvasScale();
        TextCache::Key key;
        key.text = text;
        key.markup = markup;
        key.bold = bold;
        key.pixelSize = std::max(1, static_cast<int>(std::lround(pixels)));
        float rasterPerUnit = static_cast<float>(key.pixelSize) / fontSize;
        key.wrapWidth = wrap ? std::max(1, static_cast<int>(wrapWidth * rasterPerUnit)) : 0;
        key.align = align;
        const TextCache::Text& laid = front->Texts().Get(key);
        float ratio = pixels / static_cast<float>(key.pixelSize);
        return {static_cast<float>(laid.width) * ratio, static_cast<float>(laid.height) * ratio};
    }
    // The draw-list check's text size, measured: the width as laid out, the height of the glyphs
    // (1.2 em a line) rather than the font's line box (1.45 em), as the estimate counts it.
    Vec2 MeasuredTextSize(const DrawItem& item) {
        Vec2 px = LaidOutPixels(item.text, item.bold, item.markup, item.fontSize, item.rect.w, item.wrap,
                                item.align);
        float scale = engine->CanvasScale();
        return {px.x / scale, px.y / scale * (1.2f / 1.45f)};
    }

    // Checks the frame now shown: the layout faults of its draw list and the contrast of every
    // shown text with what is behind it; writes it as `<name>.png` to the shots folder.
    void CheckFrame(const std::string& name) {
        SCOPED_TRACE(name);
        const DrawList* list = front->DrawFrame();
        ASSERT_NE(list, nullptr);
        auto measured = [this](const DrawItem& item) { return MeasuredTextSize(item); };
        EXPECT_EQ(LayoutFaults(*list, measured), std::vector<std::string>{});
        std::vector<ShownText> texts = ShownTexts(*list, measured);
        Capture();
        for (const ShownText& t : texts) {
            SDL_Rect box = PixelRect(t.box);
            if (box.w < 2 || box.h < 2) continue;
            // What is right around the glyphs: a ring a little outside the text's box, kept on
            // the item the text is drawn on. A text that fills its item nearly to the edges (a
            // two-line meaning in a bank item) would otherwise have the ring mostly on the gaps
            // and the items around, and which of those wins would turn on a pixel's shift.
            int margin = std::max(3, box.h / 6);
            SDL_Rect ring{box.x - margin, box.y - margin, box.w + 2 * margin, box.h + 2 * margin};
            const SDL_Rect* leftOut = &box;
            bool readInBox = false;
            if (const DrawItem* under = DrawnUnder(*list, *t.item, t.box)) {
                SDL_Rect onItem;
                SDL_Rect itemRect =
                    PixelRect(under->clipped ? Intersection(under->rect, under->clip) : under->rect);
                SDL_Rect inBox;
                // A box covering most of its item (a large kana on its block, a two-line meaning
                // in a bank item) leaves only the item's edge around it: its rim, shading or the
                // gap its rounded corners show. The item's face is then read inside the box,
                // leaving out the glyphs' ink (pixels near the text's colour); a text in the
                // face's own colour leaves too little else and is read against all of them.
                long itemArea = static_cast<long>(itemRect.w) * itemRect.h;
                if (SDL_IntersectRect(&box, &itemRect, &inBox) && 2L * inBox.w * inBox.h >= itemArea) {
                    ring = inBox;
                    leftOut = nullptr;
                    readInBox = true;
                } else if (SDL_IntersectRect(&ring, &itemRect, &onItem) && !Holds(box, onItem)) {
                    // Only where some of the item shows around the box; else what is outside it.
                    ring = onItem;
                }
            }
            Rgb ink = FromColor(t.item->color);
            Rgb behind = Background(ring, leftOut, readInBox ? &ink : nullptr);
            Color c = t.item->color;
            Rgb text{static_cast<int>(std::lround((c.r * c.a + (1 - c.a) * behind.r / 255.0f) * 255)),
                     static_cast<int>(std::lround((c.g * c.a + (1 - c.a) * behind.g / 255.0f) * 255)),
                     static_cast<int>(std::lround((c.b * c.a + (1 - c.a) * behind.b / 255.0f) * 255))};
            double contrast = Contrast(text, behind);
            contrasts.push_back(contrast);
            EXPECT_GE(contrast, minContrast) << Describe(*t.item) << " on (" << behind.r << ", " << behind.g
                                             << ", " << behind.b << "), read from " << ring.w << "x" << ring.h
                                             << " pixels at (" << ring.x << ", " << ring.y << ")";
        }
        std::filesystem::create_directories(KANAFALL_LAYOUT_SHOTS_DIR);
        std::string file = name;
        std::replace_if(
            file.begin(), file.end(), [](char ch) { return ch == ' ' || ch == '/' || ch == ','; }, '-');
        std::string reason;
        std::filesystem::path path =
            std::filesystem::path(KANAFALL_LAYOUT_SHOTS_DIR) /
            (std::to_string(width) + "x" + std::to_string(height) + "-" + file + ".png");
        EXPECT_TRUE(front->Screenshot(path.string(), reason)) << reason;
    }

    std::vector<double> contrasts;  // every text's figure, for the closing report of a run
    double minContrast = 4.5;       // 7 in the high-contrast theme
};

// The window sizes the game's own screens are checked at: a test's parameter, named "1280x720".
struct WindowSize {
    int width;
    int height;
};

inline std::string WindowSizeName(const ::testing::TestParamInfo<WindowSize>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

// The game's own screens in a window of a given size, with the game's components and its start
// operation.
class GameWindowBase : public WindowLayout {
  protected:
    // With `prefsFile`, the settings and the game's other files are kept in its folder.
    void OpenGameWindow(WindowSize size, std::filesystem::path prefsFile = {}) {
        RegisterGameComponents();
        RegisterStartGameOp();
        engine = std::make_unique<Engine>(EngineOptions{KANAFALL_SOURCE_SCREENS_DIR, std::move(prefsFile)});
        WindowOptions options;
        options.width = size.width;
        options.height = size.height;
        front = std::make_unique<SdlFrontEnd>(*engine, options);
        ASSERT_TRUE(front->Ok()) << front->Error();
        ASSERT_STREQ(front->VideoDriver(), "x11");
        Log::TakeErrors();
    }
    // Steps `n` frames and shows the last.
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            engine->Step(FRAME);
        front->AfterFrame();
    }
};

// A window at the test parameter's size.
class GameWindowLayout : public GameWindowBase, public ::testing::WithParamInterface<WindowSize> {
  protected:
    void OpenWindow() { OpenGameWindow(GetParam()); }
};

}  // namespace kf::test
