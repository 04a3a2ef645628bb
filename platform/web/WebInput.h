#pragma once
// The page's pointer events (mouse, touch, pen) and keys as the engine's input model: every
// finger is a touch with its phases, the first one (or the mouse's left button) is also the
// pointer, and a press on a text field gives it the keyboard until Enter, Escape or a press
// elsewhere. Without a focused field, typed text and Enter, Backspace and Escape go to the play
// field, and Escape presses the screen's back button.

#include <optional>
#include <string>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace kf {

class Engine;
class Widget;

class WebInput {
  public:
    enum class Phase { Down = 0, Move = 1, Up = 2, Cancel = 3 };
    enum class WebKey { Enter = 0, Backspace = 1, Escape = 2 };

    explicit WebInput(Engine& engine);
    ~WebInput();
    WebInput(const WebInput&) = delete;
    WebInput& operator=(const WebInput&) = delete;

    // A pointer event at a canvas pixel (y up). `touch` for fingers and pens.
    void Pointer(Phase phase, int pointerId, bool touch, bool primary, Vec2 pixel);
    void Wheel(Vec2 pixel, Vec2 notches);
    void Key(WebKey key, bool repeat);
    void Text(const std::string& text);
    // An input method's text being composed for the focused field ("" when done).
    void Compose(const std::string& text);
    Widget* Focused() const { return focused.Get(); }

  private:
    void Focus(Widget* field);
    void Press(Vec2 pixel);

    Engine& engine;
    std::optional<int> pointerOwner;  // the pointer id that holds the engine's pointer
    Ref<Widget> focused;
};

// The one the page's events go to (the front end's).
WebInput* CurrentWebInput();

}  // namespace kf
