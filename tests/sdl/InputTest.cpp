// Real SDL events reach the game: clicks and touches tap buttons and world objects once each,
// disabled buttons ignore them, a popup stops them, and sliders, text fields, scroll areas and
// Escape respond.

#include "platform/core/Component.h"
#include "platform/core/ui/Button.h"
#include "platform/core/ui/ScrollArea.h"
#include "platform/core/ui/Slider.h"
#include "platform/core/ui/TextInput.h"
#include "platform/sdl/SdlInput.h"
#include "tests/sdl/WindowFixture.h"

namespace kf::test {
namespace {

// Canvas at half scale in the 960 x 540 window; the camera shows 108 canvas units a world unit.
constexpr const char* CONTROLS = R"({"objects": [
  {"name": "Cam", "components": [{"type": "Camera", "halfHeight": 5}]},
  {"name": "Target", "position": [0, 2], "size": [2, 2], "components": [{"type": "Image"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Ok", "position": [480, 270], "size": [200, 100], "components": [{"type": "Image"}, {"type": "Button"}]},
    {"name": "Off", "position": [1440, 270], "size": [200, 100],
     "components": [{"type": "Image"}, {"type": "Button", "interactable": false}]},
    {"name": "Pause Button", "position": [1800, 1000], "size": [100, 100],
     "components": [{"type": "Image"}, {"type": "Button", "escape": "back"}]},
    {"name": "Volume", "position": [960, 100], "size": [800, 60], "components": [{"type": "Slider"}]},
    {"name": "Name", "position": [1440, 700], "size": [400, 80], "components": [{"type": "TextInput"}]},
    {"name": "List", "position": [400, 700], "size": [300, 200], "components": [{"type": "ScrollArea"}],
     "children": [{"name": "Content", "position": [0, 100], "pivot": [0.5, 1], "size": [300, 800]}]},
    {"name": "Badge", "tapsThrough": true, "position": [560, 300], "size": [40, 40], "components": [{"type": "Image"}]}
  ]},
  {"name": "Popups", "components": [{"type": "Canvas", "sortOrder": 100}], "children": [
    {"name": "Sheet", "active": false, "position": [720, 500], "size": [900, 760], "components": [{"type": "Image"}]}]}
]})";

enum class Via { Mouse, Finger };

struct Window {
    int x, y;  // window coordinates (y down), from canvas ones at half scale
};
// The canvas is 1920 x 1080 with y up and the window 960 x 540 with y down, so both axes are
// halved and y is also flipped: canvas (480, 270) becomes window (240, 405). The casts drop any
// half pixel.
Window FromCanvas(float x, float y) {
    return {static_cast<int>(x * 0.5f), static_cast<int>(540 - y * 0.5f)};
}

// SDL_PushEvent copies the event into its queue, so the address of a parameter will do and callers
// may push the same event again. It returns 1 only when the event was queued. A failed assertion
// here leaves Push, not the test that called it.
void Push(SDL_Event e) {
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// The pressed state follows from the type, so the two cannot disagree. `which` tells a real mouse
// (0) from the copies SDL makes of touches (SDL_TOUCH_MOUSEID).
void MouseButton(Uint32 type, Window at, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = at.x;
    e.button.y = at.y;
    Push(e);
}

void MouseMotion(Window at) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = at.x;
    e.motion.y = at.y;
    // The motion says the left button is held wherever it is sent, even after a release, so only
    // the button events tell when a drag ends.
    e.motion.state = SDL_BUTTON_LMASK;
    Push(e);
}

// One notch of the wheel towards the player, over `at`.
void WheelDown(Window at) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    // SDL counts wheel movement towards the user as negative y. The whole and the precise value
    // carry the same notch, whichever is read.
    e.wheel.y = -1;
    e.wheel.preciseY = -1.0f;
    e.wheel.mouseX = at.x;
    e.wheel.mouseY = at.y;
    Push(e);
}

void Finger(Uint32 type, Window at) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    // Down and up share the touch and finger ids, which makes them one touch.
    e.tfinger.fingerId = 7;
    // SDL gives finger positions as fractions of the window, not pixels: window x 240 is sent as
    // 240 / 960 = 0.25. y still runs downwards.
    e.tfinger.x = static_cast<float>(at.x) / 960.0f;
    e.tfinger.y = static_cast<float>(at.y) / 540.0f;
    e.tfinger.pressure = 1.0f;
    Push(e);
}

class InputTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked about
        // before the controls are opened.
        if (IsSkipped()) return;
        Open(CONTROLS);
        // Each listener copies the name pointer, which points at a string literal and so stays
        // valid after the loop. Clicks are counted under the same path that the tests look up.
        for (const char* name : {"Canvas/Ok", "Canvas/Off", "Canvas/Pause Button"})
            engine->Find(name)->GetComponent<Button>()->AddListener([this, name] { ++clicks[name]; });
        target = &engine->Find("Target")->AddComponent<TapCounter>();
    }
    // Hands the queued events to the front end and runs the frame that applies them.
    void Frame() {
        // The events go first: the other way round, the step would run without what was queued
        // since the last frame, and a test would look one frame too early.
        front->AfterFrame();
        engine->Step(FRAME);
    }
    // Press and release go in separate frames, so the engine sees the control held for a frame.
    // The finger branch also queues the mouse copies of the touch, so a tap taken from both
    // sources would count two clicks where the tests expect one.
    void Tap(Via via, Window at) {
        if (via == Via::Mouse) {
            MouseButton(SDL_MOUSEBUTTONDOWN, at);
            Frame();
            MouseButton(SDL_MOUSEBUTTONUP, at);
        } else {
            Finger(SDL_FINGERDOWN, at);
            // What SDL would add if its touch-to-mouse copies were not switched off.
            MouseButton(SDL_MOUSEBUTTONDOWN, at, SDL_TOUCH_MOUSEID);
            Frame();
            Finger(SDL_FINGERUP, at);
            MouseButton(SDL_MOUSEBUTTONUP, at, SDL_TOUCH_MOUSEID);
        }
        Frame();
    }
    // Reading a missing path through [] adds it with 0, so a button that was not clicked after a
    // clear compares equal to 0.
    std::map<std::string, int> clicks;
    TapCounter* target = nullptr;
};

TEST_F(InputTest, ClicksAndTouchesTapButtonsAndWorldObjectsOnce) {
    struct Case {
        Via via;
        const char* what;
        Window at;
        int okClicks, offClicks, worldTaps;
    };
    // Rows give the expected counts for one tap. The button spans canvas x 380 to 580 and y 220 to
    // 320, so (560, 300) lies on both it and the badge, whose tapsThrough lets the tap reach the
    // button. (960, 400) lies on no control and not on the target.
    const Case cases[] = {
        {Via::Mouse, "button", FromCanvas(480, 270), 1, 0, 0},
        {Via::Finger, "button", FromCanvas(480, 270), 1, 0, 0},
        {Via::Mouse, "decoration over the button", FromCanvas(560, 300), 1, 0, 0},
        {Via::Mouse, "disabled button", FromCanvas(1440, 270), 0, 0, 0},
        {Via::Finger, "disabled button", FromCanvas(1440, 270), 0, 0, 0},
        // World (0, 2) is canvas (960, 540 + 2 * 108).
        {Via::Mouse, "world object", FromCanvas(960, 756), 0, 0, 1},
        {Via::Finger, "world object", FromCanvas(960, 756), 0, 0, 1},
        {Via::Mouse, "empty field", FromCanvas(960, 400), 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Both counts start again for each row, so a stray tap is reported under the row that made
        // it.
        clicks.clear();
        target->taps = 0;
        Tap(c.via, c.at);
        std::string label = std::string(c.via == Via::Mouse ? "mouse on " : "finger on ") + c.what;
        EXPECT_EQ(clicks["Canvas/Ok"], c.okClicks) << label;
        EXPECT_EQ(clicks["Canvas/Off"], c.offClicks) << label;
        EXPECT_EQ(target->taps, c.worldTaps) << label;
    }
}

TEST_F(InputTest, APopupStopsClicksAndTouchesThatLandOnIt) {
    // The sheet starts inactive, so it is looked up with the extra true; once active, the plain
    // lookup further down finds it. It spans canvas x 270 to 1170 and y 120 to 880, which covers
    // all three points used below: the button, the target and the list.
    engine->Find("Popups/Sheet", true)->SetActive(true);
    for (Via via : {Via::Mouse, Via::Finger}) {
        SCOPED_TRACE(via == Via::Mouse ? "mouse" : "finger");
        clicks.clear();
        target->taps = 0;
        Tap(via, FromCanvas(480, 270));
        Tap(via, FromCanvas(960, 756));
        EXPECT_EQ(clicks["Canvas/Ok"], 0) << "the button under the popup";
        EXPECT_EQ(target->taps, 0) << "the world object under the popup";
    }
    WheelDown(FromCanvas(400, 700));
    Frame();
    EXPECT_EQ(engine->Find("Canvas/List")->GetComponent<ScrollArea>()->Offset().y, 0.0f)
        << "the wheel over the popup leaves the list under it alone";
    engine->Find("Popups/Sheet")->SetActive(false);
    Tap(Via::Mouse, FromCanvas(480, 270));
    EXPECT_EQ(clicks["Canvas/Ok"], 1) << "the popup gone, the button answers again";
}

TEST_F(InputTest, AFingerIsATouchInScreenPixelsWithYUp) {
    // These are window coordinates, a quarter of the way across and down. With y turned upwards
    // the touch should be at (240, 405).
    Finger(SDL_FINGERDOWN, {240, 135});
    Frame();
    const auto& touches = engine->GetInput().Touches();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].phase, TouchPhase::Began);
    EXPECT_NEAR(touches[0].position.x, 240.0f, 1.0f);
    EXPECT_NEAR(touches[0].position.y, 540.0f - 135.0f, 1.0f);
    Finger(SDL_FINGERUP, {240, 135});
    Frame();
    // The touch is still listed in the frame of its release, with its last phase; at(0) throws,
    // and so fails the test, if it is already gone.
    EXPECT_EQ(engine->GetInput().Touches().at(0).phase, TouchPhase::Ended);
}

TEST_F(InputTest, SliderFollowsTheDrag) {
    auto* slider = engine->Find("Canvas/Volume")->GetComponent<Slider>();
    // The track runs from canvas x 560 to 1360.
    MouseButton(SDL_MOUSEBUTTONDOWN, FromCanvas(760, 100));
    Frame();
    // The press alone sets the value: (760 - 560) / 800 = 0.25. The drag to 1160 then gives (1160
    // - 560) / 800 = 0.75.
    EXPECT_NEAR(slider->Value01(), 0.25f, 0.01f);
    MouseMotion(FromCanvas(1160, 100));
    Frame();
    EXPECT_NEAR(slider->Value01(), 0.75f, 0.01f);
    MouseButton(SDL_MOUSEBUTTONUP, FromCanvas(1160, 100));
    // Queued behind the release in the same frame and aimed at the left end: a slider still
    // following would drop to 0.
    MouseMotion(FromCanvas(560, 100));
    Frame();
    EXPECT_NEAR(slider->Value01(), 0.75f, 0.01f) << "released, it stays";
}

TEST_F(InputTest, TextFieldTakesFocusTypingCompositionAndBackspace) {
    auto* field = engine->Find("Canvas/Name")->GetComponent<TextInput>();
    // Press and release arrive within one frame, and the field must still take the focus.
    MouseButton(SDL_MOUSEBUTTONDOWN, FromCanvas(1440, 700));
    MouseButton(SDL_MOUSEBUTTONUP, FromCanvas(1440, 700));
    Frame();
    ASSERT_TRUE(field->focused);
    EXPECT_TRUE(SDL_IsTextInputActive());

    SDL_Event typed{};
    // Three events for one frame, in this order: committed text, then an unfinished composition,
    // then a backspace that comes while the composition is open.
    typed.type = SDL_TEXTINPUT;
    SDL_strlcpy(typed.text.text, "かな", sizeof typed.text.text);
    Push(typed);
    SDL_Event editing{};
    editing.type = SDL_TEXTEDITING;
    SDL_strlcpy(editing.edit.text, "ら", sizeof editing.edit.text);
    Push(editing);
    SDL_Event backspace{};
    backspace.type = SDL_KEYDOWN;
    backspace.key.keysym.sym = SDLK_BACKSPACE;
    Push(backspace);
    Frame();
    EXPECT_EQ(field->Text(), "かな") << "while composing, backspace belongs to the input method";
    EXPECT_EQ(front->Input().Composition(), "ら");

    // Committing ら ends the composition and makes the text かなら, so the two backspaces now reach
    // the field and leave か. Each takes off a whole kana, which is three bytes in UTF-8.
    SDL_Event done{};
    done.type = SDL_TEXTINPUT;
    SDL_strlcpy(done.text.text, "ら", sizeof done.text.text);
    Push(done);
    Push(backspace);
    Push(backspace);
    Frame();
    EXPECT_EQ(field->Text(), "か");
    EXPECT_EQ(front->Input().Composition(), "");

    MouseButton(SDL_MOUSEBUTTONDOWN, FromCanvas(960, 400));
    Frame();
    EXPECT_FALSE(field->focused) << "a press elsewhere takes the focus away";
    // With no field focused the keyboard plays the field: text and keys go to the engine.
    EXPECT_TRUE(SDL_IsTextInputActive());
    SDL_Event romaji{};
    romaji.type = SDL_TEXTINPUT;
    SDL_strlcpy(romaji.text.text, "ne", sizeof romaji.text.text);
    Push(romaji);
    SDL_Event enter{};
    enter.type = SDL_KEYDOWN;
    enter.key.keysym.sym = SDLK_RETURN;
    Push(enter);
    Frame();
    EXPECT_EQ(field->Text(), "か");
    const auto& keys = engine->GetInput().KeysThisFrame();
    // Both entries are needed before they are indexed. They keep the order of the events: the
    // typed text first, then Enter, which carries a key and no text.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].text, "ne");
    EXPECT_TRUE(keys[1].text.empty());
    EXPECT_EQ(keys[1].key, Key::Enter);
}

TEST_F(InputTest, ScrollAreasScrollByWheelAndDragWithoutTappingWhatIsUnder) {
    auto* list = engine->Find("Canvas/List")->GetComponent<ScrollArea>();
    Window over = FromCanvas(400, 700);
    WheelDown(over);
    Frame();
    float afterWheel = list->Offset().y;
    EXPECT_GT(afterWheel, 0.0f) << "wheel down shows what is further down";

    // The whole drag is queued for one frame. It goes from canvas y 700 to 800, 50 window pixels,
    // and the offset must grow by the 100 canvas units, not the 50 pixels. The content is 800 high
    // in an area of 200, which leaves room for it.
    MouseButton(SDL_MOUSEBUTTONDOWN, over);
    MouseMotion(FromCanvas(400, 800));
    MouseButton(SDL_MOUSEBUTTONUP, FromCanvas(400, 800));
    Frame();
    EXPECT_NEAR(list->Offset().y, afterWheel + 100.0f, 4.0f) << "the content follows the pointer up";
}

TEST_F(InputTest, EscapePressesTheScreensBackControl) {
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.sym = SDLK_ESCAPE;
    // Only the key press is sent, with no release: the press itself must work the button whose
    // "escape" is "back".
    Push(escape);
    Frame();
    EXPECT_EQ(clicks["Canvas/Pause Button"], 1);
    engine->Find("Canvas/Pause Button")->SetActive(false);
    Push(escape);
    Frame();
    EXPECT_EQ(clicks["Canvas/Pause Button"], 1) << "a hidden pause button is not pressed";
}

}  // namespace
}  // namespace kf::test
