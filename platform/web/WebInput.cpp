/*
 * Turns the calls exported to the page into engine input. Each exported function finds the live
 * WebInput through the file-wide pointer and does nothing when there is none. Pointer events pass
 * an owner check, so one pointer at a time drives the engine's pointer, while keys and text are
 * taken by the focused field or, without one, go to the engine's input queue. Press links the two:
 * a press that gains the pointer also decides the focus.
 */
#include "platform/web/WebInput.h"

#include <emscripten.h>

#include <string>

#include "platform/core/Engine.h"
#include "platform/core/EscapeKey.h"
#include "platform/core/KeyboardTarget.h"
#include "platform/core/Widget.h"

extern "C" void kf_web_listen();
extern "C" void kf_web_focus_text(int focused, float x, float y, float w, float h);

namespace kf {
namespace {

WebInput* current = nullptr;

}  // namespace

WebInput* CurrentWebInput() {
    return current;
}

WebInput::WebInput(Engine& e) : engine(e) {
    // Set before the page starts listening, so that the first event already finds its target.
    current = this;
    kf_web_listen();
}

WebInput::~WebInput() {
    if (current == this) current = nullptr;
}

void WebInput::Focus(Widget* field) {
    Widget* old = focused.Get();
    // Asking for the field that already has the keyboard changes nothing, so its page element is
    // not placed again.
    if (field == old) return;
    if (old) old->SetFocused(false);
    focused = field;
    if (!field) {
        kf_web_focus_text(0, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    field->SetFocused(true);
    // The page's text element goes over the field, so the phone's keyboard and an input method's
    // candidates show beside it.
    Object::Rect r = field->Obj().WorldRect();
    Vec2 bottomLeft = engine.CanvasToScreen({r.x, r.y});
    Vec2 topRight = engine.CanvasToScreen({r.x + r.w, r.y + r.h});
    // The page measures y from the top and the engine from the bottom: on a screen 600 high, a
    // field whose top edge is at 450 starts 150 below the page canvas's top.
    float height = engine.ScreenSize().y;
    kf_web_focus_text(1, bottomLeft.x, height - topRight.y, topRight.x - bottomLeft.x,
                      topRight.y - bottomLeft.y);
}

void WebInput::Compose(const std::string& text) {
    if (Widget* field = focused.Get()) field->SetComposition(text);
}

void WebInput::Press(Vec2 pixel) {
    engine.GetInput().QueuePointerDown(pixel);
    // When the lookup gives null, Focus takes the keyboard away from the field that had it.
    Focus(KeyboardTargetAt(engine, pixel));
}

void WebInput::Pointer(Phase phase, int pointerId, bool touch, bool primary, Vec2 pixel) {
    InputState& input = engine.GetInput();
    // Queued ahead of the owner checks below, which return early for a second finger.
    if (touch) {
        TouchPhase touchPhase = phase == Phase::Down   ? TouchPhase::Began
                                : phase == Phase::Move ? TouchPhase::Moved
                                : phase == Phase::Up   ? TouchPhase::Ended
                                                       : TouchPhase::Cancelled;
        input.QueueTouch(pointerId, touchPhase, pixel);
    }
    switch (phase) {
        case Phase::Down:
            if (pointerOwner || (touch && !primary)) return;
            pointerOwner = pointerId;
            Press(pixel);
            break;
        case Phase::Move:
            if (pointerOwner && *pointerOwner != pointerId) return;
            // A mouse moving with no button held moves the pointer too (hover).
            if (!pointerOwner && touch) return;
            input.QueuePointerMove(pixel);
            break;
        case Phase::Up:
        case Phase::Cancel:
            // Only the owner's lift or cancel frees the pointer; another finger lifting during a
            // drag does not end the press.
            if (!pointerOwner || *pointerOwner != pointerId) return;
            pointerOwner.reset();
            input.QueuePointerUp(pixel);
            break;
    }
}

void WebInput::Wheel(Vec2 pixel, Vec2 notches) {
    engine.GetInput().QueueWheel(pixel, notches);
}

void WebInput::Key(WebKey key, bool repeat) {
    if (Widget* field = focused.Get()) {
        // A focused field takes every key. Enter and Escape only drop the focus, so the Escape
        // that leaves a field does not also reach PressEscapeTarget.
        if (key == WebKey::Backspace)
            field->EraseBack();
        else
            Focus(nullptr);
        return;
    }
    InputState& input = engine.GetInput();
    // Holding Enter or Escape counts once, while a held Backspace goes on repeating.
    if (key == WebKey::Enter) {
        if (!repeat) input.QueueKey(kf::Key::Enter);
    } else if (key == WebKey::Backspace) {
        input.QueueKey(kf::Key::Backspace);
    } else if (!repeat) {
        input.QueueKey(kf::Key::Escape);
        PressEscapeTarget(engine);
    }
}

void WebInput::Text(const std::string& text) {
    if (Widget* field = focused.Get())
        field->TypeText(text);
    else
        engine.GetInput().QueueText(text);
}

}  // namespace kf

extern "C" {

EMSCRIPTEN_KEEPALIVE void kf_web_pointer(int phase, int pointerId, int touch, int primary, float x, float y) {
    // The cast is unchecked: the page has to send the numbers that Phase spells out.
    if (kf::WebInput* input = kf::CurrentWebInput())
        input->Pointer(static_cast<kf::WebInput::Phase>(phase), pointerId, touch != 0, primary != 0, {x, y});
}

EMSCRIPTEN_KEEPALIVE void kf_web_wheel(float x, float y, float dx, float dy) {
    if (kf::WebInput* input = kf::CurrentWebInput()) input->Wheel({x, y}, {dx, dy});
}

EMSCRIPTEN_KEEPALIVE void kf_web_key(int key, int repeat) {
    if (kf::WebInput* input = kf::CurrentWebInput())
        input->Key(static_cast<kf::WebInput::WebKey>(key), repeat != 0);
}

EMSCRIPTEN_KEEPALIVE void kf_web_text(const char* text) {
    if (kf::WebInput* input = kf::CurrentWebInput()) input->Text(text);
}

EMSCRIPTEN_KEEPALIVE void kf_web_compose(const char* text) {
    if (kf::WebInput* input = kf::CurrentWebInput()) input->Compose(text);
}
}
