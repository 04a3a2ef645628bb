// Where a press lands: UI objects that draw a panel stop the pointer, decorations that let taps
// through do not, a button's own icon and caption are the button's, and world objects are reached
// only where no UI object stopped the pointer. A drag that starts on a list scrolls it.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "TestScreens.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/EscapeKey.h"
#include "platform/core/ui/Button.h"
#include "platform/core/ui/ScrollArea.h"

namespace kf {
namespace {

// No camera and a 1920 x 1080 screen: screen pixels, canvas units and world units are the same.
// The popup (its canvas on top) covers the block and the button "Under"; "Off" is a disabled
// button over a second block.
constexpr const char* POPUP = R"({"objects": [
  {"name": "Block", "position": [400, 400], "size": [100, 100],
   "components": [{"type": "Image", "sortOrder": 10}, {"type": "TapCounter"}]},
  {"name": "Block 2", "position": [400, 800], "size": [100, 100],
   "components": [{"type": "Image"}, {"type": "TapCounter"}]},
  {"name": "Screen", "components": [{"type": "Canvas"}], "children": [
    {"name": "Under", "position": [1000, 400], "size": [200, 100],
     "components": [{"type": "Image"}, {"type": "Button", "escape": "back"}],
     "children": [{"name": "Icon", "size": [60, 60], "components": [{"type": "Image"}]}]},
    {"name": "Caption", "position": [1000, 370], "size": [180, 30], "components": [{"type": "Label", "text": "Go"}]},
    {"name": "Badge", "tapsThrough": true, "position": [1080, 430], "size": [60, 60], "components": [{"type": "Image"}]},
    {"name": "Hint", "tapsThrough": true, "position": [400, 400], "size": [60, 60], "components": [{"type": "Image"}]},
    {"name": "Off", "position": [400, 800], "size": [100, 100],
     "components": [{"type": "Image"}, {"type": "Button", "interactable": false}]}]},
  {"name": "Popups", "components": [{"type": "Canvas", "sortOrder": 100}], "children": [
    {"name": "Popup", "position": [700, 400], "size": [900, 400], "components": [{"type": "Image"}], "children": [
      {"name": "Close", "position": [0, -120], "size": [200, 80],
       "components": [{"type": "Image"}, {"type": "Button", "escape": "cancel"}],
       "children": [{"name": "Icon", "size": [40, 40], "components": [{"type": "Image"}]}]}]}]}
]})";

class PointerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ComponentRegistry::Register<test::TapCounter>("TapCounter");
        screens.Write("Popup", POPUP);
        ASSERT_TRUE(engine.LoadScreen("Popup"));
        for (const char* name : {"Screen/Under", "Screen/Off", "Popups/Popup/Close"})
            engine.Find(name)->GetComponent<Button>()->AddListener([this, name] { ++clicks[name]; });
    }
    // A real press and release: through the input queue and a frame.
    void TapAt(Vec2 p) {
        engine.GetInput().QueuePointerDown(p);
        engine.GetInput().QueuePointerUp(p);
        engine.Step(test::FRAME);
    }
    int Taps(const char* block) { return engine.Find(block)->GetComponent<test::TapCounter>()->taps; }

    test::TempScreens screens;
    Engine engine{{screens.Dir(), {}}};
    std::map<std::string, int> clicks;
};

TEST_F(PointerTest, APopupStopsTapsAndDecorationsThatLetThemThroughDoNot) {
    struct Case {
        const char* what;
        bool popup;
        Vec2 at;
        const char* clicked;  // the button that gets the click, or ""
        const char* tapped;   // the block that gets the tap, or ""
    };
    const Case cases[] = {
        {"popup's empty area over the block", true, {400, 400}, "", ""},
        {"popup's empty area over the button", true, {950, 400}, "", ""},
        {"button on the popup", true, {620, 280}, "Popups/Popup/Close", ""},
        {"icon of the button on the popup", true, {700, 280}, "Popups/Popup/Close", ""},
        {"the block, popup gone", false, {360, 360}, "", "Block"},
        {"decoration over the block", false, {400, 400}, "", "Block"},
        {"the button, popup gone", false, {920, 420}, "Screen/Under", ""},
        {"the button's own icon", false, {1000, 400}, "Screen/Under", ""},
        {"decoration over the button", false, {1080, 430}, "Screen/Under", ""},
        {"caption over the button", false, {940, 370}, "Screen/Under", ""},
        {"disabled button over a block", false, {400, 800}, "", ""},
        {"nothing there", false, {1600, 900}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.Find("Popups/Popup", true)->SetActive(c.popup);
        clicks.clear();
        int before = Taps("Block") + Taps("Block 2");
        TapAt(c.at);
        for (const char* button : {"Screen/Under", "Screen/Off", "Popups/Popup/Close"})
            EXPECT_EQ(clicks[button], std::string(c.clicked) == button ? 1 : 0) << button;
        int expectedTaps = *c.tapped ? 1 : 0;
        EXPECT_EQ(Taps("Block") + Taps("Block 2") - before, expectedTaps);
        if (*c.tapped) {
            EXPECT_EQ(engine.HitTest(c.at), engine.Find(c.tapped));
        }
    }
}

TEST_F(PointerTest, PickNamesWhatStoppedThePointer) {
    PointerHit onPopup = engine.Pick({400, 400});
    EXPECT_EQ(onPopup.blocker, engine.Find("Popups/Popup"));
    EXPECT_EQ(onPopup.target, nullptr);
    PointerHit onIcon = engine.Pick({700, 280});
    EXPECT_EQ(onIcon.blocker, engine.Find("Popups/Popup/Close/Icon"));
    EXPECT_EQ(onIcon.target, engine.Find("Popups/Popup/Close"));
    engine.Find("Popups/Popup")->SetTapsThrough(true);
    EXPECT_EQ(engine.Pick({400, 400}).target, engine.Find("Block"))
        << "a panel told to let taps through no longer stops them";
}

// Where world objects overlap, the one drawn on top takes the tap: the higher sort order, and
// among equals the one drawn later.
TEST(PointerOrder, TheWorldObjectDrawnOnTopTakesTheTap) {
    test::TempScreens screens;
    ComponentRegistry::Register<test::TapCounter>("TapCounter");
    screens.Write("World", R"({"objects": [
      {"name": "High", "position": [400, 400], "size": [200, 200],
       "components": [{"type": "Image", "sortOrder": 5}, {"type": "TapCounter"}]},
      {"name": "Low", "position": [450, 450], "size": [200, 200],
       "components": [{"type": "Image", "sortOrder": 1}, {"type": "TapCounter"}]},
      {"name": "First", "position": [1200, 400], "size": [200, 200],
       "components": [{"type": "Image"}, {"type": "TapCounter"}]},
      {"name": "Second", "position": [1250, 450], "size": [200, 200],
       "components": [{"type": "Image"}, {"type": "TapCounter"}]}
    ]})");
    Engine engine({screens.Dir(), {}});
    ASSERT_TRUE(engine.LoadScreen("World"));
    engine.Step(test::FRAME);
    struct Case {
        Vec2 at;
        const char* tapped;
    };
    const Case cases[] = {
        {{430, 430}, "High"},     // both there: the higher sort order is drawn over the other
        {{530, 530}, "Low"},      // only the lower one there
        {{1230, 430}, "Second"},  // equal orders: the one drawn later is on top
        {{1120, 320}, "First"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tapped);
        std::map<std::string, int> before;
        for (const char* name : {"High", "Low", "First", "Second"})
            before[name] = engine.Find(name)->GetComponent<test::TapCounter>()->taps;
        engine.GetInput().QueuePointerDown(c.at);
        engine.GetInput().QueuePointerUp(c.at);
        engine.Step(test::FRAME);
        for (const char* name : {"High", "Low", "First", "Second"})
            EXPECT_EQ(engine.Find(name)->GetComponent<test::TapCounter>()->taps - before[name],
                      std::string(name) == c.tapped ? 1 : 0)
                << name;
    }
}

TEST_F(PointerTest, ATapByNameStopsAtWhatCoversTheObjectsCentre) {
    struct Case {
        const char* object;
        bool popup;
        const char* cover;  // what stops a tap at its centre, or ""
    };
    const Case cases[] = {
        {"Screen/Under", true, "Popups/Popup"},
        {"Block", true, "Popups/Popup"},
        {"Popups/Popup/Close", true, ""},
        {"Popups/Popup/Close/Icon", true, ""},
        {"Screen/Under", false, ""},
        {"Screen/Under/Icon", false, ""},
        {"Block", false, ""},
        {"Screen/Caption", false, "Screen/Under"},
    };
    for (const Case& c : cases) {
        engine.Find("Popups/Popup", true)->SetActive(c.popup);
        Object* cover = engine.CoveredBy(*engine.Find(c.object));
        EXPECT_EQ(cover, *c.cover ? engine.Find(c.cover) : nullptr) << c.object << (c.popup ? " under" : "");
    }
}

TEST_F(PointerTest, EscapePressesTheTopPanelsCancelThenTheScreensBack) {
    auto* close = engine.Find("Popups/Popup/Close")->GetComponent<Button>();
    EXPECT_TRUE(PressEscapeTarget(engine));
    EXPECT_EQ(clicks["Popups/Popup/Close"], 1);
    EXPECT_EQ(clicks["Screen/Under"], 0) << "the back control under the popup is left alone";

    // A panel with no cancel control of its own covers the back control: Escape does nothing.
    close->escape = Button::EscapeRole::None;
    EXPECT_FALSE(PressEscapeTarget(engine));
    EXPECT_EQ(clicks["Screen/Under"], 0);
    close->escape = Button::EscapeRole::Cancel;
    close->interactable = false;
    EXPECT_FALSE(PressEscapeTarget(engine)) << "a cancel control waiting for an answer holds Escape";
    EXPECT_EQ(clicks["Screen/Under"], 0);

    engine.Find("Popups/Popup")->SetActive(false);
    EXPECT_TRUE(PressEscapeTarget(engine));
    EXPECT_EQ(clicks["Screen/Under"], 1) << "no panel open: the screen's back control";
    engine.Find("Screen/Under")->SetActive(false);
    EXPECT_FALSE(PressEscapeTarget(engine));
}

TEST(PointerOrder, HigherCanvasesClippedAreasAndTurnedObjects) {
    test::TempScreens screens;
    // "Low" is made after "High" but sorts under it; the list's item below the window is out of
    // sight and out of reach; "Turned" is a bar stood on its end.
    screens.Write("Order", R"({"objects": [
      {"name": "High", "components": [{"type": "Canvas", "sortOrder": 5}], "children": [
        {"name": "Top", "position": [300, 300], "size": [200, 200], "components": [{"type": "Button"}]}]},
      {"name": "Low", "components": [{"type": "Canvas", "sortOrder": 1}], "children": [
        {"name": "Bottom", "position": [300, 300], "size": [200, 200], "components": [{"type": "Button"}]},
        {"name": "Behind", "position": [1000, 300], "size": [400, 400], "components": [{"type": "Button"}]},
        {"name": "List", "position": [1000, 400], "size": [300, 200], "components": [{"type": "ScrollArea"}],
         "children": [{"name": "Content", "position": [0, 100], "pivot": [0.5, 1], "size": [300, 600], "children": [
           {"name": "Row", "position": [0, -250], "size": [300, 80], "components": [{"type": "Button"}]}]}]},
        {"name": "Turned", "position": [1500, 700], "size": [400, 40], "rotation": 90, "components": [{"type": "Button"}]}]}
    ]})");
    Engine engine({screens.Dir(), {}});
    ASSERT_TRUE(engine.LoadScreen("Order"));
    engine.Step(test::FRAME);
    struct Case {
        Vec2 at;
        const char* hit;  // "" for nothing
    };
    const Case cases[] = {
        {{300, 300}, "High/Top"},     // the higher canvas is on top, whatever the creation order
        {{1000, 450}, "Low/List"},    // the list's window stops the pointer (it scrolls)
        {{1000, 250}, "Low/Behind"},  // the row is scrolled out of the window: not there
        {{1500, 850}, "Low/Turned"},  // inside the turned bar
        {{1650, 700}, ""},            // where the bar would be unturned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hit);
        PointerHit hit = engine.Pick(c.at);
        Object* expected = *c.hit ? engine.Find(c.hit) : nullptr;
        Object* got = hit.target ? hit.target : hit.blocker;
        EXPECT_EQ(got, expected) << (got ? got->Name() : "nothing");
    }
    engine.Find("Low/List")->GetComponent<ScrollArea>()->SetOffset({0, 200});
    EXPECT_EQ(engine.HitTest({1000, 450}), engine.Find("Low/List/Content/Row")) << "scrolled into view";
}

// The engine's own pointer model scrolls a list, so the window and the driver share it: a press on
// a row that moves past the drag distance scrolls instead of clicking, and from then on reads as
// released to whatever watches the raw pointer (the field's swipes), its real release unreported.
TEST(PointerDrag, ADragOnAListScrollsItInsteadOfClickingTheRow) {
    test::TempScreens screens;
    screens.Write("List", R"({"objects": [
      {"name": "Screen", "components": [{"type": "Canvas"}], "children": [
        {"name": "List", "position": [1000, 400], "size": [300, 200], "components": [{"type": "ScrollArea"}],
         "children": [{"name": "Content", "position": [0, 100], "pivot": [0.5, 1], "size": [300, 600], "children": [
           {"name": "Row", "position": [0, -50], "size": [300, 80], "components": [{"type": "Button"}]}]}]}]}
    ]})");
    Engine engine({screens.Dir(), {}});
    ASSERT_TRUE(engine.LoadScreen("List"));
    engine.Step(test::FRAME);
    auto* list = engine.Find("Screen/List")->GetComponent<ScrollArea>();
    int clicks = 0;
    engine.Find("Screen/List/Content/Row")->GetComponent<Button>()->AddListener([&] { ++clicks; });
    InputState& input = engine.GetInput();
    const Vec2 onRow{1000, 450};

    struct Case {
        const char* what;
        float rise;     // how far the pointer moves up before the release
        bool oneFrame;  // press, move and release all queued for one frame
        float offset;   // where the list stands after
        int clicks;
    };
    const Case cases[] = {
        {"a drag, frame by frame", 100, false, 100, 0},
        {"a drag within one frame", 100, true, 100, 0},
        {"a drag down at the top", -100, false, 0, 0},
        {"a small slip is still a tap", 5, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list->SetOffset({0, 0});
        clicks = 0;
        const Vec2 to = onRow + Vec2{0, c.rise};
        input.QueuePointerDown(onRow);
        if (!c.oneFrame) {
            engine.Step(test::FRAME);
            EXPECT_TRUE(input.PointerHeld());
        }
        input.QueuePointerMove(to);
        if (!c.oneFrame) {
            engine.Step(test::FRAME);
            const bool dragged = std::abs(c.rise) > 12.0f;
            EXPECT_EQ(input.PointerWentUp(), dragged) << "a drag ends the press as it starts";
            EXPECT_EQ(input.PointerHeld(), !dragged);
        }
        input.QueuePointerUp(to);
        engine.Step(test::FRAME);
        if (!c.oneFrame) {
            EXPECT_EQ(input.PointerWentUp(), c.clicks > 0) << "the release of a drag is not seen";
        }
        EXPECT_FALSE(input.PointerHeld());
        EXPECT_NEAR(list->Offset().y, c.offset, 0.01f);
        EXPECT_EQ(clicks, c.clicks);
    }

    list->SetOffset({0, 0});
    input.QueueWheel(onRow, {0, -1});
    engine.Step(test::FRAME);
    EXPECT_GT(list->Offset().y, 0.0f) << "a notch of the wheel towards the player shows more below";
    input.QueueWheel({200, 200}, {0, -2});
    float before = list->Offset().y;
    engine.Step(test::FRAME);
    EXPECT_EQ(list->Offset().y, before) << "the wheel elsewhere leaves it alone";
}

}  // namespace
}  // namespace kf
