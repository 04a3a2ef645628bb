#pragma once
// Real input for the engine. The mouse is the pointer and fingers are touches, both in the
// renderer's pixels with y up; the first finger down also acts as the pointer, so a touch taps
// buttons and blocks as a click does. SDL's own mouse-from-touch copies are switched off (and
// ignored if they come anyway) so one tap never counts twice. Presses, drags, releases and the
// wheel go to the engine, which hands them to the widget under the pointer and scrolls a list
// dragged or wheeled over; here the window's keyboard goes to the widget that takes text
// (typing, IME composition, backspace, paste). With no field focused, typed text, Enter and
// Backspace go to the engine's input for the play field. Escape presses the screen's pause or
// back button, if it shows one.

#include <SDL.h>

#include <optional>
#include <string>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace kf {

class Engine;
class Widget;

class SdlInput {
  public:
    SdlInput(Engine& engine, SDL_Window* window, SDL_Renderer* renderer);
    // Call before the window is made: keeps SDL from copying touches into mouse events.
    static void SetHints();

    void Handle(const SDL_Event& event);
    // The text being composed by an input method for the focused field ("" when none).
    const std::string& Composition() const { return composition; }
    Widget* Focused() const { return focused.Get(); }
    // Gives the keyboard to a widget that takes text, or takes it away (null).
    void Focus(Widget* field);

  private:
    Vec2 FromWindow(int x, int y) const;
    Vec2 FromFinger(float x, float y) const;
    void Press(Vec2 pixel);
    void Move(Vec2 pixel);
    void Release(Vec2 pixel);
    void SetComposition(std::string text);
    void KeyDown(const SDL_KeyboardEvent& key);

    Engine& engine;
    SDL_Window* window;
    SDL_Renderer* renderer;
    Ref<Widget> focused;
    std::string composition;
    bool pointerDown = false;
    std::optional<SDL_FingerID> pointerFinger;
};

}  // namespace kf
