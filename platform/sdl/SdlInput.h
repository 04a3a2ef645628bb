#pragma once
// Real input for the engine. The mouse is the pointer and fingers are touches, both in the
// renderer's pixels with y up; the first finger down also acts as the pointer, so a touch taps
// buttons and blocks as a click does. SDL's own mouse-from-touch copies are switched off (and
// ignored if they come anyway) so one tap never counts twice. The widgets that need more than a
// tap are driven here: slider drags, text fields (typing, IME composition, backspace) and scroll
// areas (wheel and drag). Escape presses the screen's pause or back button, if it shows one.

#include <SDL.h>

#include <optional>
#include <string>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace kf {

class Engine;
class Object;
class ScrollArea;
class Slider;
class TextInput;

class SdlInput {
  public:
    SdlInput(Engine& engine, SDL_Window* window, SDL_Renderer* renderer);
    // Call before the window is made: keeps SDL from copying touches into mouse events.
    static void SetHints();

    void Handle(const SDL_Event& event);
    // The text being composed by an input method for the focused field ("" when none).
    const std::string& Composition() const { return composition; }
    TextInput* Focused() const { return focused.Get(); }
    void Focus(TextInput* field);

  private:
    Vec2 FromWindow(int x, int y) const;
    Vec2 FromFinger(float x, float y) const;
    void Press(Vec2 pixel);
    void Move(Vec2 pixel);
    void Release(Vec2 pixel);
    void SetSliderFrom(Vec2 pixel);
    ScrollArea* ScrollAreaAt(Vec2 pixel) const;
    void KeyDown(const SDL_KeyboardEvent& key);

    Engine& engine;
    SDL_Window* window;
    SDL_Renderer* renderer;
    Ref<TextInput> focused;
    std::string composition;
    Ref<Slider> dragging;
    Ref<ScrollArea> scrollCandidate;
    bool scrolling = false;
    Vec2 pressAt;
    Vec2 lastPointer;
    bool pointerDown = false;
    std::optional<SDL_FingerID> pointerFinger;
};

}  // namespace kf
