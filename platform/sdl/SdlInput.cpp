/*
 * Turns SDL events into the engine's queued pointer, touch, wheel, key and text input. Handle
 * sorts the events; the left mouse button and one chosen finger share the path Press, Move,
 * Release, so the engine sees a single pointer. Positions are converted from SDL's top-left origin
 * to output pixels counted from the bottom. A press also sets the keyboard focus, which decides
 * whether typing goes to a text field or to the engine's queue, while the composition text holds
 * back keys that belong to an input method.
 */
#include "platform/sdl/SdlInput.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/EscapeKey.h"
#include "platform/core/KeyboardTarget.h"
#include "platform/core/Widget.h"
#include "platform/core/ui/Button.h"

namespace kf {
namespace {

// Window points and output pixels differ on high-density displays; both sizes are read fresh
// because the window can be resized or moved to another display at any time.
struct Sizes {
    // Ones rather than zeros, so a size left unfilled still gives a usable ratio.
    int w = 1;
    int h = 1;
    int ow = 1;
    int oh = 1;
};

Sizes SizesOf(SDL_Window* window, SDL_Renderer* renderer) {
    Sizes s;
    SDL_GetWindowSize(window, &s.w, &s.h);
    SDL_GetRendererOutputSize(renderer, &s.ow, &s.oh);
    return s;
}

// Divides as floats, so 3 to 2 gives 1.5, and raises a zero size to 1 so there is no division by
// zero.
float Ratio(int num, int den) {
    return static_cast<float>(num) / static_cast<float>(std::max(1, den));
}

}  // namespace

SdlInput::SdlInput(Engine& e, SDL_Window* w, SDL_Renderer* r) : engine(e), window(w), renderer(r) {}

// Must run before SDL starts. The first two hints stop SDL from sending a touch again as a mouse
// event and a mouse press as a touch; Handle takes both kinds itself, so each would otherwise
// count twice.
void SdlInput::SetHints() {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
}

// The half aims at the middle of the window point. With a 1280 by 720 window and a 2560 by 1440
// output, (100, 50) becomes (201, 1339).
Vec2 SdlInput::FromWindow(int x, int y) const {
    Sizes s = SizesOf(window, renderer);
    float sx = Ratio(s.ow, s.w);
    float sy = Ratio(s.oh, s.h);
    return {(static_cast<float>(x) + 0.5f) * sx,
            static_cast<float>(s.oh) - (static_cast<float>(y) + 0.5f) * sy};
}

// SDL gives finger positions as fractions of the window, so its size in points is not needed. A
// quarter of the way down a 1440 pixel output gives y = 1080.
Vec2 SdlInput::FromFinger(float x, float y) const {
    int ow = 1;
    int oh = 1;
    SDL_GetRendererOutputSize(renderer, &ow, &oh);
    return {x * static_cast<float>(ow), (1.0f - y) * static_cast<float>(oh)};
}

// Null takes the focus away from any field. Pressing the field that already has it changes
// nothing, so a composition under way there survives.
void SdlInput::Focus(Widget* field) {
    Widget* old = focused.Get();
    if (field == old) return;
    if (old) old->SetFocused(false);
    focused = field;
    // Unfinished composition belongs to the field just left and must not carry over to the next
    // one.
    composition.clear();
    if (!field) {
        // Typing with no field focused plays the blocks: text input stays on for it.
        SDL_StartTextInput();
        return;
    }
    field->SetFocused(true);
    // The input method shows its candidates beside the field.
    Object::Rect r = field->Obj().WorldRect();
    Vec2 bottomLeft = engine.CanvasToScreen({r.x, r.y});
    Vec2 topRight = engine.CanvasToScreen({r.x + r.w, r.y + r.h});
    Sizes s = SizesOf(window, renderer);
    float sx = Ratio(s.w, s.ow);
    float sy = Ratio(s.h, s.oh);
    // Back from pixels to window points, with y from the top again: a field top at 1000 in a 1440
    // pixel output is 220 in a window 720 points high.
    SDL_Rect rect{static_cast<int>(bottomLeft.x * sx),
                  static_cast<int>((static_cast<float>(s.oh) - topRight.y) * sy),
                  static_cast<int>((topRight.x - bottomLeft.x) * sx),
                  static_cast<int>((topRight.y - bottomLeft.y) * sy)};
    SDL_SetTextInputRect(&rect);
    SDL_StartTextInput();
}

// The text is kept even with no field focused, since KeyDown checks it before queueing keys.
void SdlInput::SetComposition(std::string text) {
    composition = std::move(text);
    if (Widget* field = focused.Get()) field->SetComposition(composition);
}

void SdlInput::Press(Vec2 pixel) {
    pointerDown = true;
    engine.GetInput().QueuePointerDown(pixel);
    // The keyboard goes to the field pressed, or back to the play field.
    Focus(KeyboardTargetAt(engine, pixel));
}

void SdlInput::Move(Vec2 pixel) {
    engine.GetInput().QueuePointerMove(pixel);
}

// Drops a release whose press was not taken here, so the engine gets no pointer up without a
// pointer down.
void SdlInput::Release(Vec2 pixel) {
    if (!pointerDown) return;
    pointerDown = false;
    engine.GetInput().QueuePointerUp(pixel);
}

void SdlInput::KeyDown(const SDL_KeyboardEvent& key) {
    Widget* field = focused.Get();
    SDL_Keycode code = key.keysym.sym;
    // A focused field takes the keyboard whole: the return at the end of this branch keeps its
    // keys out of the engine's queue, including those it does not use.
    if (field) {
        // While text is being composed, Backspace edits the composition and must not also erase
        // finished text.
        if (code == SDLK_BACKSPACE && composition.empty()) {
            field->EraseBack();
        } else if (code == SDLK_v && (key.keysym.mod & KMOD_CTRL)) {
            if (char* clip = SDL_GetClipboardText()) {
                field->TypeText(clip);
                SDL_free(clip);
            }
        } else if ((code == SDLK_RETURN || code == SDLK_KP_ENTER || code == SDLK_ESCAPE) &&
                   composition.empty()) {
            Focus(nullptr);
        }
        return;
    }
    // Keys pressed while an input method composes belong to it.
    if (!composition.empty()) return;
    if (code == SDLK_RETURN || code == SDLK_KP_ENTER) {
        // A held Enter or Escape counts once, while a held Backspace goes on repeating.
        if (!key.repeat) engine.GetInput().QueueKey(Key::Enter);
    } else if (code == SDLK_BACKSPACE) {
        engine.GetInput().QueueKey(Key::Backspace);
    } else if (code == SDLK_ESCAPE && !key.repeat) {
        engine.GetInput().QueueKey(Key::Escape);
        PressEscapeTarget(engine);
    }
}

void SdlInput::Handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            // While a finger is the pointer the mouse is ignored, so two sources cannot mix in one
            // press.
            if (pointerFinger) break;
            Press(FromWindow(e.button.x, e.button.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (pointerFinger) break;
            Release(FromWindow(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || pointerFinger) break;
            Move(FromWindow(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            // A flipped wheel reports its amounts reversed; the sign turns them back.
            float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            engine.GetInput().QueueWheel(FromWindow(e.wheel.mouseX, e.wheel.mouseY),
                                         {e.wheel.preciseX * flip, e.wheel.preciseY * flip});
            break;
        }
        case SDL_FINGERDOWN: {
            Vec2 p = FromFinger(e.tfinger.x, e.tfinger.y);
            engine.GetInput().QueueTouch(static_cast<int>(e.tfinger.fingerId), TouchPhase::Began, p);
            // Every finger is queued as a touch, but only one that lands while nothing is pressed
            // becomes the pointer. A second finger does not take over when the first lifts; a new
            // touch is needed.
            if (!pointerFinger && !pointerDown) {
                pointerFinger = e.tfinger.fingerId;
                Press(p);
            }
            break;
        }
        case SDL_FINGERMOTION: {
            Vec2 p = FromFinger(e.tfinger.x, e.tfinger.y);
            engine.GetInput().QueueTouch(static_cast<int>(e.tfinger.fingerId), TouchPhase::Moved, p);
            if (pointerFinger == e.tfinger.fingerId) Move(p);
            break;
        }
        case SDL_FINGERUP: {
            Vec2 p = FromFinger(e.tfinger.x, e.tfinger.y);
            engine.GetInput().QueueTouch(static_cast<int>(e.tfinger.fingerId), TouchPhase::Ended, p);
            if (pointerFinger == e.tfinger.fingerId) {
                pointerFinger.reset();
                Release(p);
            }
            break;
        }
        case SDL_TEXTINPUT:
            // The finished text replaces the composition, so that is cleared first; left in place,
            // it would make KeyDown go on ignoring keys.
            SetComposition("");
            if (Widget* field = focused.Get())
                field->TypeText(e.text.text);
            else
                engine.GetInput().QueueText(e.text.text);
            break;
        case SDL_TEXTEDITING:
            SetComposition(e.edit.text);
            break;
        case SDL_TEXTEDITING_EXT:
            if (e.editExt.text) SetComposition(e.editExt.text);
            // The receiver of this event owns its text. It is freed only after SetComposition has
            // copied it into a string.
            SDL_free(e.editExt.text);
            break;
        case SDL_KEYDOWN:
            KeyDown(e.key);
            break;
        default:
            break;
    }
}

}  // namespace kf
