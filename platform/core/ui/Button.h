#pragma once
// A button: a tap on its rect calls its bindings, in the order they were added, unless it is
// not interactable. Its look comes from an Image on the same object, tinted by its state; taps on
// its own children (an icon, a caption) are its taps.

#include <functional>
#include <vector>

#include "platform/core/Listeners.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Widget.h"

namespace kf {

class Button : public Widget {
  public:
    bool interactable = true;
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.8f, 0.8f, 0.8f, 1};
    Color disabledColor{0.6f, 0.6f, 0.6f, 0.5f};
    bool pressed = false;  // held down right now (drawing)
    // What the Escape key takes the button for, as its screen file says ("escape": "cancel" or
    // "back"): the cancel control of the panel it sits on, the screen's way back, or neither.
    enum class EscapeRole { None, Cancel, Back };
    EscapeRole escape = EscapeRole::None;

    // A binding that lives as long as the button.
    void AddListener(std::function<void()> action) { onClick.Add(std::move(action)); }
    // A binding that goes when `owner` does.
    void AddListener(const Referenceable& owner, std::function<void()> action) {
        onClick.Bind(owner, std::move(action));
    }
    // Binds a click to a component's method; the binding goes when the component does.
    template <class C>
    void Bind(C& owner, void (C::*method)()) {
        C* target = &owner;
        AddListener(owner, [target, method] { (target->*method)(); });
    }
    void RemoveAllListeners() { onClick.Clear(); }
    // Calls the bindings when interactable and shown; returns whether it did.
    bool Click();
    std::size_t ListenerCount() const { return onClick.Count(); }

    void Configure(const ComponentSettings& settings) override;
    void Describe(JsonWriter& out) const override;

    Color Tint() const override;
    bool Interactive() const override { return true; }
    void OnPress(Vec2 point) override;
    void OnRelease(Vec2 point, bool over) override;
    void OnClick() override { Click(); }
    void Summarize(WidgetSummary& out) const override { out.interactable = interactable; }

  private:
    mutable ListenerList<> onClick;
};

// Binds the button on `object` (or the first one among its children, shown or not) to a
// component's method, as Button::Bind does. Returns false when there is no such button.
template <class C>
bool BindButton(Object* object, C& owner, void (C::*method)()) {
    Button* button = object ? object->GetComponentInChildren<Button>(true) : nullptr;
    if (!button) return false;
    button->Bind(owner, method);
    return true;
}

}  // namespace kf
