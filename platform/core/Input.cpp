/*
 * Turns queued input into one steady state per frame. The Queue methods only append to a shared
 * queue; BeginFrame clears the one-frame flags and keys, ages the touches, then applies the queue
 * in order and passes pointer events to its callback. EndPress can cut a held press short between
 * the down and its release. The static Input methods read the same state through the current
 * Engine.
 */
#include "platform/core/Input.h"

#include <algorithm>
#include <optional>

#include "platform/core/Engine.h"

namespace kf {

void InputState::QueuePointerDown(Vec2 position) {
    queue.push_back({Event::Kind::PointerDown, position});
}
void InputState::QueuePointerUp(Vec2 position) {
    queue.push_back({Event::Kind::PointerUp, position});
}
void InputState::QueuePointerMove(Vec2 position) {
    queue.push_back({Event::Kind::PointerMove, position});
}
void InputState::QueueWheel(Vec2 position, Vec2 notches) {
    Event e{Event::Kind::Wheel, position};
    e.wheel = notches;
    queue.push_back(std::move(e));
}
void InputState::QueueTouch(int fingerId, TouchPhase phase, Vec2 position) {
    queue.push_back({Event::Kind::Touch, position, fingerId, phase});
}

void InputState::QueueText(std::string text) {
    // An empty text marks a key event, so an empty piece let through would read as the default
    // key, Enter.
    if (text.empty()) return;
    Event e{Event::Kind::Keyboard, {}};
    e.keyEvent.text = std::move(text);
    queue.push_back(std::move(e));
}
void InputState::QueueKey(Key key) {
    Event e{Event::Kind::Keyboard, {}};
    e.keyEvent.key = key;
    queue.push_back(std::move(e));
}

// Sets wentUp at once, and BeginFrame clears that flag on entry, so the release is seen only until
// the next frame starts. Does nothing when no press is held, which keeps pressEnded from
// swallowing the release of a later press.
void InputState::EndPress() {
    if (!held) return;
    held = false;
    wentUp = true;
    pressEnded = true;
}

void InputState::BeginFrame(const std::function<void(const PointerEvent&)>& onPointer) {
    // held and pressEnded are left alone, as a press can span many frames.
    wentDown = wentUp = false;
    keys.clear();
    // Touches that ended last frame are gone; the rest stand still unless they move again.
    std::erase_if(touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
    });
    for (auto& t : touches)
        t.phase = TouchPhase::Stationary;

    // Taken whole: a handler may queue events of its own, which wait for the next frame.
    std::vector<Event> events;
    events.swap(queue);
    for (const Event& e : events) {
        std::optional<PointerEvent> pointerEvent;
        switch (e.kind) {
            case Event::Kind::PointerDown:
                // A down and an up in one batch leave both wentDown and wentUp true with held
                // false, so a quick tap is still seen.
                wentDown = true;
                held = true;
                pressEnded = false;
                pointer = e.position;
                pointerEvent = PointerEvent{PointerEvent::Kind::Down, e.position, {}};
                break;
            case Event::Kind::PointerUp:
                // After EndPress the release was already reported, so wentUp stays unset here; the
                // callback still gets the Up event.
                if (!pressEnded) wentUp = true;
                pressEnded = false;
                held = false;
                pointer = e.position;
                pointerEvent = PointerEvent{PointerEvent::Kind::Up, e.position, {}};
                break;
            case Event::Kind::PointerMove:
                pointer = e.position;
                pointerEvent = PointerEvent{PointerEvent::Kind::Move, e.position, {}};
                break;
            case Event::Kind::Wheel:
                pointerEvent = PointerEvent{PointerEvent::Kind::Wheel, e.position, e.wheel};
                break;
            case Event::Kind::Keyboard:
                keys.push_back(e.keyEvent);
                break;
            case Event::Kind::Touch: {
                auto it = std::find_if(touches.begin(), touches.end(),
                                       [&](const Touch& t) { return t.fingerId == e.fingerId; });
                if (it == touches.end()) {
                    // An unknown finger is added in whatever phase it came with; even an Ended one
                    // is readable for this frame before the next removes it.
                    touches.push_back({e.fingerId, e.position, e.phase});
                } else {
                    it->position = e.position;
                    // A touch that began this frame keeps reading as began until the next frame.
                    if (it->phase != TouchPhase::Began || e.phase == TouchPhase::Ended ||
                        e.phase == TouchPhase::Cancelled)
                        it->phase = e.phase;
                }
                break;
            }
        }
        // Runs inside the loop, so the callback sees the state as of this event, not of the whole
        // batch. Wheel events reach it too but leave the stored pointer position unchanged.
        if (pointerEvent && onPointer) onPointer(*pointerEvent);
    }
}

bool Input::PointerWentDown() {
    return Engine::Current().GetInput().PointerWentDown();
}
bool Input::PointerWentUp() {
    return Engine::Current().GetInput().PointerWentUp();
}
bool Input::PointerHeld() {
    return Engine::Current().GetInput().PointerHeld();
}
Vec2 Input::PointerPosition() {
    return Engine::Current().GetInput().PointerPosition();
}
// Refers to the live list, which BeginFrame edits in place; copy it to keep touches past the
// frame.
const std::vector<Touch>& Input::Touches() {
    return Engine::Current().GetInput().Touches();
}

const std::vector<InputState::KeyEvent>& Input::KeysThisFrame() {
    return Engine::Current().GetInput().KeysThisFrame();
}

}  // namespace kf
