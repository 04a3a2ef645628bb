// Larger text and the high-contrast theme, as the draw list shows them: a label grows only as far
// as its rect has room (and never below its own size), a text keeps 7:1 against what it stands
// on, and what nothing is written on keeps its colours. Both off draw exactly as before.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestScreens.h"
#include "platform/core/DrawList.h"
#include "platform/core/Engine.h"
#include "platform/core/HighContrast.h"
#include "platform/core/Look.h"
#include "platform/core/PrefsStore.h"
#include "platform/headless/HeadlessRenderer.h"
#include "tests/layout/LayoutCheck.h"

namespace kf {
namespace {

class LookTest : public ::testing::Test {
  protected:
    // Each load is a screen of its own name: the engine keeps a screen it has read.
    void Load(const std::string& json) {
        std::string name = "Scene" + std::to_string(++loads);
        screens.Write(name, json);
        ASSERT_TRUE(engine.LoadScreen(name));
        engine.Step(test::FRAME);
    }
    void Set(bool largeText, bool highContrast) {
        engine.Prefs().SetInt(Look::LARGE_TEXT_KEY, largeText ? 1 : 0);
        engine.Prefs().SetInt(Look::HIGH_CONTRAST_KEY, highContrast ? 1 : 0);
    }
    const DrawItem* Find(const DrawList& list, const std::string& name, DrawKind kind) {
        for (const DrawItem& item : list)
            if (item.object && item.object->Name() == name && item.kind == kind) return &item;
        ADD_FAILURE() << "nothing drawn by " << name;
        return nullptr;
    }

    test::TempScreens screens;
    Engine engine{{screens.Dir(), {}}};
    HeadlessRenderer renderer{engine};
    int loads = 0;
};

// Widths as the headless renderer estimates them: Latin about 0.55 em, kana one em.
enum class Grows { Fully, Partly, Not };
struct LabelCase {
    const char* name;
    float w, h;
    const char* text;
    bool wrap;
    bool shrinkToFit;
    Grows grows;
};

TEST_F(LookTest, LargerTextGrowsAsFarAsItsRectAllowsAndNoFurther) {
    const std::vector<LabelCase> cases = {
        {"Roomy", 600, 120, "Play", false, false, Grows::Fully},
        // "Settings" is 176 wide at 40 and 220 at 50; a grown text keeps 0.3 em clear of each
        // edge, so a 220-wide rect leaves room for part of the growth.
        {"Narrow", 220, 120, "Settings", false, false, Grows::Partly},
        {"Snug", 177, 120, "Settings", false, false, Grows::Not},
        // A line of glyphs is about 1.2 em, with 0.3 em clear above and below: 78 high holds 43
        // units, not 50.
        {"Low", 600, 78, "Play", false, false, Grows::Partly},
        {"AlreadyShrunk", 100, 120, "Settings", false, true, Grows::Not},
        {"Wrapped", 300, 480, "a meaning long enough to take a few lines here", true, false, Grows::Fully},
        {"WrappedTight", 300, 200, "a meaning long enough to take a few lines here", true, false, Grows::Not},
        {"Kana", 130, 76, "ねこ", false, true, Grows::Partly},
    };
    std::string objects;
    int n = 0;
    for (const LabelCase& c : cases) {
        if (!objects.empty()) objects += ",";
        // Three to a row, apart.
        std::string at = std::to_string(320 + n % 3 * 640) + ", " + std::to_string(900 - n / 3 * 320);
        ++n;
        objects += R"({"name": ")" + std::string(c.name) + R"(", "position": [)" + at + R"(], "size": [)" +
                   std::to_string(c.w) + ", " + std::to_string(c.h) +
                   R"(], "components": [{"type": "Label", "fontSize": 40, "text": ")" + c.text +
                   R"(", "wrap": )" + (c.wrap ? "true" : "false") + R"(, "shrinkToFit": )" +
                   (c.shrinkToFit ? "true" : "false") + "}]}";
    }
    Load(R"({"objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [)" + objects +
         "]}]}");

    ASSERT_EQ(renderer.Draw().Size(), cases.size());
    for (const DrawItem& item : renderer.Draw())
        EXPECT_EQ(item.fontSize, 40.0f)
            << item.object->Name() << ": the stored default draws every label at its size";

    Set(true, false);
    const DrawList& list = renderer.Draw();
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawItem* item = Find(list, c.name, DrawKind::Text);
        if (!item) continue;
        switch (c.grows) {
            case Grows::Fully:
                EXPECT_FLOAT_EQ(item->fontSize, 40.0f * Look::LARGE_TEXT_SCALE);
                break;
            case Grows::Partly:
                EXPECT_GT(item->fontSize, 40.5f);
                EXPECT_LT(item->fontSize, 40.0f * Look::LARGE_TEXT_SCALE);
                break;
            case Grows::Not:
                EXPECT_EQ(item->fontSize, 40.0f);
                break;
        }
    }
    EXPECT_EQ(test::LayoutFaults(list, test::EstimatedTextSize), std::vector<std::string>{})
        << "every grown text still fits its rect";
}

// The kanji panel's label picks the largest size at which its text takes at most its lines: with
// larger text it starts from the larger size.
TEST_F(LookTest, ALabelThatFitsItsLinesStartsFromTheLargerSize) {
    auto drawnSize = [&](float h) {
        Load(R"({"objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [
          {"name": "Panel", "position": [960, 540], "size": [400, )" +
             std::to_string(h) + R"(], "components": [{"type": "Label", "fontSize": 40, "text": "ありがとう",
             "wrap": true, "shrinkToFit": true, "maxLines": 2}]}]}]})");
        const DrawItem* item = Find(renderer.Draw(), "Panel", DrawKind::Text);
        return item ? item->fontSize : 0.0f;
    };
    Set(false, false);
    EXPECT_EQ(drawnSize(200), 40.0f);
    Set(true, false);
    EXPECT_FLOAT_EQ(drawnSize(200), 50.0f);
    float low = drawnSize(60);
    EXPECT_LT(low, 45.0f) << "a low panel still steps down to its height";
    EXPECT_LE(low * 1.45f, 60.0f);
}

// A label given a room for larger text lays its text out there only while larger text is on:
// centred on its own rect, as large as the room holds (one line of glyphs is 1.2 em, without the
// clear margin a plain label keeps, the room keeps that), and never smaller than as made.
TEST_F(LookTest, ALabelWithARoomForLargerTextGrowsIntoItOnlyWhenAsked) {
    struct RoomCase {
        const char* name;
        const char* text;
        float roomW, roomH;
        float minShrink;
        float expected;  // the size drawn with larger text
    };
    // Font 40 in an 80 x 80 rect. Kana are one em wide in the estimate, "ねこ" 100 at 50.
    const std::vector<RoomCase> cases = {
        {"Kana", "ね", 96, 96, 0.0f, 50.0f},
        // 1.2 em in 55 high: 45.8 at most, so 44.2 in steps of 4 % down from 50.
        {"LowRoom", "ね", 96, 55, 0.0f, 50.0f * 0.96f * 0.96f * 0.96f},
        // Two kana in a room 80 wide: under 40 on one line, so the size as made.
        {"Pair", "ねこ", 80, 84, 0.0f, 40.0f},
        // Keeping their whole height, the glyphs narrow to fit: to 0.85 of their shape at most
        // (103 wide at 50 in 80 is 0.78; 91 at 44.2 is 0.88).
        {"PairNarrows", "ねこ", 80, 84, 1.0f, 50.0f * 0.96f * 0.96f * 0.96f},
    };
    std::string objects;
    int n = 0;
    for (const RoomCase& c : cases) {
        if (!objects.empty()) objects += ",";
        objects +=
            R"({"name": ")" + std::string(c.name) + R"(", "position": [)" + std::to_string(400 + 400 * n++) +
            R"(, 540], "size": [80, 80], "components": [{"type": "Label", "fontSize": 40, "text": ")" +
            c.text + R"(", "wrap": false, "shrinkToFit": true, "minShrink": )" + std::to_string(c.minShrink) +
            R"(, "largeTextRoom": [)" + std::to_string(c.roomW) + ", " + std::to_string(c.roomH) + "]}]}";
    }
    Load(R"({"objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [)" + objects +
         "]}]}");
    for (const RoomCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawItem* item = Find(renderer.Draw(), c.name, DrawKind::Text);
        if (!item) continue;
        EXPECT_EQ(item->fontSize, 40.0f);
        EXPECT_EQ(item->rect.w, 80.0f) << "without larger text the room is not used";
        EXPECT_EQ(item->rect.h, 80.0f);
    }
    Set(true, false);
    const DrawList& list = renderer.Draw();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const RoomCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const DrawItem* item = Find(list, c.name, DrawKind::Text);
        if (!item) continue;
        EXPECT_NEAR(item->fontSize, c.expected, 0.01f);
        EXPECT_FLOAT_EQ(item->rect.w, c.roomW);
        EXPECT_FLOAT_EQ(item->rect.h, c.roomH);
        EXPECT_FLOAT_EQ(item->rect.x + item->rect.w * 0.5f, 400.0f + 400.0f * static_cast<float>(i))
            << "centred";
        EXPECT_FLOAT_EQ(item->rect.y + item->rect.h * 0.5f, 540.0f);
    }
    EXPECT_EQ(test::LayoutFaults(list, test::EstimatedTextSize), std::vector<std::string>{});
}

// Backdrops of every kind a text stands on: a middle grey fill under white text (4.0:1 as made),
// a mid-green button picture under dark text, a translucent grey under light grey text, a text
// straight on the camera's colour; and an icon beside them that carries no text.
TEST_F(LookTest, HighContrastKeepsSevenToOneAndLeavesPicturesWithoutTextAlone) {
    Load(R"({"objects": [
      {"name": "Cam", "position": [0, 0, -10], "components": [{"type": "Camera", "halfHeight": 5,
        "background": [0.5, 0.5, 0.5, 1]}]},
      {"name": "C", "components": [{"type": "Canvas"}], "children": [
        {"name": "GreyFill", "position": [300, 800], "size": [400, 100],
         "components": [{"type": "Image", "color": [0.46, 0.46, 0.46, 1]}],
         "children": [{"name": "OnGrey", "size": [380, 90], "components": [{"type": "Label", "text": "Score"}]}]},
        {"name": "GreenButton", "position": [900, 800], "size": [400, 100],
         "components": [{"type": "Image", "sprite": "Sprites/Button", "color": [0.4, 0.7, 0.45, 1]}],
         "children": [{"name": "OnGreen", "size": [380, 90],
           "components": [{"type": "Label", "text": "Play", "color": [0.1, 0.14, 0.3, 1]}]}]},
        {"name": "Veil", "position": [1500, 800], "size": [400, 100],
         "components": [{"type": "Image", "color": [0.3, 0.3, 0.3, 0.5]}],
         "children": [{"name": "OnVeil", "size": [380, 90],
           "components": [{"type": "Label", "text": "Paused", "color": [0.8, 0.8, 0.8, 1]}]}]},
        {"name": "Bare", "position": [960, 400], "size": [400, 100],
         "components": [{"type": "Label", "text": "Kanafall", "color": [0.9, 0.9, 0.9, 1]}]},
        {"name": "Icon", "position": [960, 200], "size": [100, 100],
         "components": [{"type": "Image", "sprite": "Sprites/IceBlock", "color": [0.3, 0.6, 0.35, 1]}]}]}]})");

    std::vector<DrawItem> before(renderer.Draw().begin(), renderer.Draw().end());
    Set(false, true);
    const DrawList& list = renderer.Draw();
    ASSERT_EQ(list.Size(), before.size()) << "the theme recolours, it adds and removes nothing";

    struct OnBackdrop {
        const char* text;
        const char* backdrop;
        double face;  // how light the backdrop's picture is at its darkest (1 for a fill)
    };
    for (const OnBackdrop& c :
         {OnBackdrop{"OnGrey", "GreyFill", 1.0}, OnBackdrop{"OnGreen", "GreenButton", 0.8},
          OnBackdrop{"OnVeil", "Veil", 1.0}}) {
        SCOPED_TRACE(c.text);
        const DrawItem* text = Find(list, c.text, DrawKind::Text);
        const DrawItem* under = Find(list, c.backdrop, c.face < 1.0 ? DrawKind::Sprite : DrawKind::Fill);
        if (!text || !under) continue;
        Color seen{under->color.r * static_cast<float>(c.face), under->color.g * static_cast<float>(c.face),
                   under->color.b * static_cast<float>(c.face), 1};
        EXPECT_GE(HighContrast::Contrast(text->color, seen), HighContrast::MIN_CONTRAST);
        EXPECT_EQ(under->color.a, 1.0f) << "the backdrop is drawn solid: nothing shows through it";
    }
    if (const DrawItem* bare = Find(list, "Bare", DrawKind::Text)) {
        EXPECT_EQ(bare->color, (Color{0, 0, 0, 1}))
            << "a text on the camera's middle grey takes black, the better of black and white there";
    }
    if (const DrawItem* green = Find(list, "OnGreen", DrawKind::Text)) {
        EXPECT_EQ(green->color, (Color{0, 0, 0, 1})) << "dark text on a light button stays dark";
    }
    const DrawItem* icon = Find(list, "Icon", DrawKind::Sprite);
    const DrawItem* iconBefore = nullptr;
    for (const DrawItem& item : before)
        if (item.object == icon->object) iconBefore = &item;
    ASSERT_NE(iconBefore, nullptr);
    EXPECT_EQ(icon->color, iconBefore->color);
    EXPECT_EQ(icon->sprite, iconBefore->sprite);

    Set(false, false);
    const DrawList& off = renderer.Draw();
    ASSERT_EQ(off.Size(), before.size());
    for (std::size_t i = 0; i < off.Size(); ++i)
        EXPECT_EQ(off[i].color, before[i].color) << "turned off, every colour is as made again";
}

}  // namespace
}  // namespace kf
