// The pause, settings and dictionary overlays and the exit question of a running game, drawn in
// the window at two sizes: each panel is drawn where it stands, and every label's text fits its
// rect and stands out from what is behind it; the same for the tutorial's popups.

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "app/StartGameOp.h"
#include "platform/core/ui/Label.h"
#include "platform/headless/HeadlessAudio.h"
#include "platform/sdl/TextCache.h"
#include "tests/sdl/WindowLayout.h"
#include "tests/soak/SoakBot.h"
#include "tests/soak/WordLists.h"

namespace kf::test {
namespace {

class OverlaysDraw : public GameWindowLayout {
  protected:
    void OpenGame() {
        OpenWindow();
        if (HasFatalFailure()) return;
        StartGameOp("challenge", WordsBody(SampleWords(25)));
        Frames(150);
    }
    void TapNamed(const std::string& path) {
        Object* o = engine->Find(path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(engine->Tap(*o)) << path;
        Frames(2);
    }

    // An object's rect in the window's pixels (rows counted from the top).
    SDL_Rect PixelRect(const Object& o) const {
        Object::Rect r = o.WorldRect();
        return WindowLayout::PixelRect(Rect{r.x, r.y, r.w, r.h});
    }
    static bool Near(Rgb a, Rgb b, int tolerance) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance;
    }
    // How large the label's text is drawn, in pixels, as the window lays it out.
    void TextSize(const Label& label, float& w, float& h) {
        float size = label.fontSize * label.Obj().WorldScale();
        Vec2 px = LaidOutPixels(label.Text(), label.bold, true, size,
                                label.Obj().Size().x * label.Obj().WorldScale(), label.wrap, label.align);
        w = px.x;
        h = px.y;
    }

    // The overlay `clone` (its part `panelPath`, when the panel is a part of it) is drawn in its
    // rect, and each of its labels is legible. `parent` is where the overlay opens.
    void CheckOverlay(const std::string& clone, Rgb panel, const std::string& panelPath = "",
                      const std::string& parent = "Overlays/") {
        SCOPED_TRACE(clone);
        Object* overlay = engine->Find(parent + clone);
        ASSERT_NE(overlay, nullptr);
        Object* drawn = panelPath.empty() ? overlay : overlay->FindChild(panelPath);
        ASSERT_NE(drawn, nullptr);
        Capture();
        SDL_Rect r = PixelRect(*drawn);
        // Bands just inside the left and right edges, clear of the rounded corners and the content.
        auto panelAt = [&](Rgb c) { return Near(c, panel, 6); };
        int x0 = r.x + r.w / 200 + 1, x1 = r.x + r.w / 60 + 2, y0 = r.y + r.h / 5, y1 = r.y + r.h - r.h / 5;
        int band = (x1 - x0) * (y1 - y0);
        EXPECT_GT(Count(panelAt, x0, y0, x1, y1), band * 9 / 10)
            << "the panel fills its rect to the left edge";
        EXPECT_GT(Count(panelAt, r.x + r.w - (x1 - r.x), y0, r.x + r.w - (x0 - r.x), y1), band * 9 / 10)
            << "and to the right edge";
        int outside = Count(panelAt, r.x - 30, r.y, r.x - 4, r.y + r.h) +
                      Count(panelAt, r.x + r.w + 4, r.y, r.x + r.w + 30, r.y + r.h);
        EXPECT_LT(outside, r.h) << "and not beside it";

        int labels = 0;
        for (Label* label : overlay->GetComponentsInChildren<Label>()) {
            if (label->Text().empty()) continue;
            SCOPED_TRACE(label->Text());
            ++labels;
            SDL_Rect box = PixelRect(label->Obj());
            float w = 0, h = 0;
            TextSize(*label, w, h);
            if (!label->shrinkToFit) {
                EXPECT_LE(w, box.w + 1.0f) << "the text fits the width of its rect";
            }
            EXPECT_LE(h, box.h + 1.0f) << "and its height";
            // Scrolled out of the dictionary's window: clipped, not shown.
            if (box.y < r.y || box.y + box.h > r.y + r.h) continue;
            EXPECT_GE(Contrast(FromColor(label->color), Background(box)), 4.5) << "the text stands out";
        }
        EXPECT_GT(labels, 1);
    }
};

TEST_P(OverlaysDraw, PauseSettingsAndDictionaryAreDrawnLegibly) {
    OpenGame();
    if (HasFatalFailure()) return;
    const Rgb panel = FromColor({0.12f, 0.18f, 0.38f, 1});
    TapNamed("Pause Button");
    CheckOverlay("PauseOverlay(Clone)", panel);
    TapNamed("PauseOverlay(Clone)/Settings Button");
    CheckOverlay("SettingsOverlay(Clone)", panel);
    TapNamed("SettingsOverlay(Clone)/Back Button");
    TapNamed("PauseOverlay(Clone)/Dictionary Button");
    CheckOverlay("DictionaryOverlay(Clone)", panel);
    TapNamed("DictionaryOverlay(Clone)/Back Button");
    TapNamed("PauseOverlay(Clone)/Library Button/Button");
    CheckOverlay("ExitPopup(Clone)", panel, "Panel");
    EXPECT_EQ(Log::TakeErrors(), std::vector<std::string>{});
}

// The tutorial's popups over its field: the four over the lanes and the two hints beside them.
TEST_P(OverlaysDraw, TutorialPopupsAreDrawnLegiblyOverTheField) {
    OpenWindow();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(engine->LoadScreen("3b-Tutorial"));
    Frames(2);
    auto spell = [this](const std::vector<std::string>& units) {
        for (std::size_t i = 0; i <= units.size(); ++i)
            for (Object* o : engine->FindAllWithTag("Block"))
                if (o->GetComponentInChildren<Label>(true)->Text() == units[std::min(i, units.size() - 1)]) {
                    engine->Tap(*o);
                    break;
                }
        Frames(2);
    };
    const Rgb panel = FromColor({0.12f, 0.18f, 0.38f, 1});
    CheckOverlay("PopUp1", panel, "", "PrimaryCanvas/");
    TapNamed("PopUp1/Button");
    Frames(180);
    CheckOverlay("PopUp2", panel, "", "PrimaryCanvas/");
    int lit = 0;
    for (Object* word : engine->FindAllWithTag("Word")) {
        Label* meaning = word->GetComponentInChildren<Label>();
        if (meaning->Text() != "japanese") continue;
        ++lit;
        // A world object: its rect taken through the camera to the canvas first.
        Object::Rect r = meaning->Obj().WorldRect();
        Vec2 a = engine->CanvasToScreen(engine->WorldToCanvas({r.x, r.y}));
        Vec2 b = engine->CanvasToScreen(engine->WorldToCanvas({r.x + r.w, r.y + r.h}));
        SDL_Rect box{static_cast<int>(a.x), static_cast<int>(height - b.y), static_cast<int>(b.x - a.x),
                     static_cast<int>(b.y - a.y)};
        EXPECT_GE(Contrast(FromColor(meaning->color), Background(box)), 4.5)
            << "the word the field can spell reads on its fainter highlight";
    }
    EXPECT_EQ(lit, 1);
    TapNamed("PopUp2/Button");
    CheckOverlay("PopUp3", panel, "", "PrimaryCanvas/");
    spell({"た", "み"});
    CheckOverlay("PopUp6", panel, "", "PrimaryCanvas/");
    Frames(40);
    spell({"に", "ほ", "ん", "ご"});
    Frames(180);
    CheckOverlay("PopUp4", panel, "", "PrimaryCanvas/");
    TapNamed("PopUp4/Button");
    CheckOverlay("PopUp5", panel, "", "PrimaryCanvas/");
    EXPECT_EQ(Log::TakeErrors(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Windows, OverlaysDraw,
                         ::testing::Values(WindowSize{1280, 720}, WindowSize{1920, 1080}), WindowSizeName);

}  // namespace
}  // namespace kf::test
