#pragma once
// A widget: a component that shows itself and meets the pointer. Drawing, the pointer's hit test,
// input and the driver's `inspect` reach widgets only through this protocol, so a new widget (a
// toggle, a list row, a progress bar, a spinner) is one component file. See docs/engine.md.

#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Value.h"

namespace kf {

class DrawContext;

// What the driver's `inspect` shows of a widget's object; a widget fills only what it has.
struct WidgetSummary {
    std::optional<std::string> text;  // the text it shows
    std::optional<Color> textColor;   // that text's colour
    std::optional<Color> color;       // a picture's tint
    std::optional<std::string> sprite;
    std::optional<bool> interactable;
    std::optional<Value> value;  // a slider's value, a field's text (masked for passwords)
};

class Widget : public Component {
  public:
    Widget* AsWidget() override { return this; }
    const Widget* AsWidget() const override { return this; }

    // --- Drawing ------------------------------------------------------------------------------
    // Adds what it draws this frame, in its object's units (see DrawContext).
    virtual void Draw(DrawContext& ctx) const { (void)ctx; }
    // Multiplies the colour of the pictures on its object (a button's pressed or disabled tint).
    virtual Color Tint() const { return {1, 1, 1, 1}; }
    // A world object's draw order (an image's sort order); none keeps its parent's.
    virtual std::optional<int> SortOrder() const { return std::nullopt; }
    // Whether its object's children draw, and meet the pointer, only inside its object's rect.
    virtual bool ClipsChildren() const { return false; }

    // --- Pointer (objects under a canvas) -----------------------------------------------------
    // Where it meets the pointer, in its object's units, before the object's rotation.
    virtual Rect HitRect() const;
    // Whether it stops the pointer from reaching what lies under it: whatever draws a panel.
    virtual bool BlocksPointer() const { return Interactive(); }
    // Whether it takes the pointer (a button, a slider, a field). What stops the pointer on its
    // object's children (an icon, a caption) is its too.
    virtual bool Interactive() const { return false; }
    // A press on it, the held pointer moving, and the release; `over` is whether the release is
    // still on it. Points are canvas units.
    virtual void OnPress(Vec2 point) { (void)point; }
    virtual void OnDrag(Vec2 point) { (void)point; }
    virtual void OnRelease(Vec2 point, bool over) {
        (void)point;
        (void)over;
    }
    // A whole tap at once, from code or the driver's `tap`.
    virtual void OnClick() {}
    // Whether a drag that starts on it moves it (a slider's handle) rather than what it sits in.
    virtual bool CapturesDrag() const { return false; }
    // Scrolled content: the wheel over it, or a drag that starts on it, moves it by `delta`
    // canvas units (x right, y down the content).
    virtual bool Scrolls() const { return false; }
    virtual void Scroll(Vec2 delta) { (void)delta; }

    // --- Text entry ---------------------------------------------------------------------------
    // Whether a press on it gives it the keyboard; the window then hands it what is typed.
    virtual bool TakesText() const { return false; }
    virtual void SetFocused(bool focused) { (void)focused; }
    virtual bool Focused() const { return false; }
    virtual void TypeText(const std::string& text) { (void)text; }
    virtual void EraseBack() {}
    // What an input method is composing, shown in place until it is typed ("" when none).
    virtual void SetComposition(const std::string& text) { (void)text; }

    // --- Tools --------------------------------------------------------------------------------
    virtual void Summarize(WidgetSummary& out) const { (void)out; }
};

}  // namespace kf
