#pragma once
// The raw pointer and touches of the current frame, in screen pixels with y growing upward.
// Backends (the window, the driver) queue events; the engine applies them at the start of each
// frame, so every component of a frame sees the same state.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace kf {

// Keys with a meaning of their own on the play field; letters arrive as typed text.
enum class Key { Enter, Backspace, Escape };

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
    int fingerId = 0;
    Vec2 position;
    TouchPhase phase = TouchPhase::Began;
};

// One pointer event of a frame, handed to the engine in the order it came.
struct PointerEvent {
    enum class Kind { Down, Move, Up, Wheel } kind = Kind::Down;
    Vec2 position;
    Vec2 wheel;  // wheel notches: x to the right, y away from the player
};

class InputState {
  public:
    void QueuePointerDown(Vec2 position);
    void QueuePointerUp(Vec2 position);
    void QueuePointerMove(Vec2 position);
    void QueueWheel(Vec2 position, Vec2 notches);
    void QueueTouch(int fingerId, TouchPhase phase, Vec2 position);
    // The keyboard when no text field has it: typed text (letters or an input method's kana)
    // and the keys the play field reads.
    void QueueText(std::string text);
    void QueueKey(Key key);

    // Applies the queued events as this frame's state, one at a time in order; `onPointer` sees
    // each pointer event just after it is applied.
    void BeginFrame(const std::function<void(const PointerEvent&)>& onPointer = {});
    // Ends the held press for everything that reads the pointer, because a list took the drag
    // over: the press reads as released now, and its own release later is not reported again.
    void EndPress();

    bool PointerWentDown() const { return wentDown; }
    bool PointerWentUp() const { return wentUp; }
    bool PointerHeld() const { return held; }
    Vec2 PointerPosition() const { return pointer; }
    const std::vector<Touch>& Touches() const { return touches; }
    // What the keyboard did this frame, in order: text pieces and keys interleaved as typed.
    struct KeyEvent {
        std::string text;  // empty for a key
        Key key = Key::Enter;
    };
    const std::vector<KeyEvent>& KeysThisFrame() const { return keys; }

  private:
    struct Event {
        enum class Kind { PointerDown, PointerUp, PointerMove, Wheel, Touch, Keyboard } kind;
        Vec2 position;
        int fingerId = 0;
        TouchPhase phase = TouchPhase::Began;
        KeyEvent keyEvent;
        Vec2 wheel;
    };
    std::vector<Event> queue;
    bool wentDown = false;
    bool wentUp = false;
    bool held = false;
    bool pressEnded = false;  // the held press was ended early; its release is swallowed
    Vec2 pointer;
    std::vector<Touch> touches;
    std::vector<KeyEvent> keys;
};

// What game code reads.
class Input {
  public:
    static bool PointerWentDown();
    static bool PointerWentUp();
    static bool PointerHeld();
    static Vec2 PointerPosition();
    static const std::vector<Touch>& Touches();
    static const std::vector<InputState::KeyEvent>& KeysThisFrame();
};

}  // namespace kf
