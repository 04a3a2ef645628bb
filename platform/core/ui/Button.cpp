/*
 * Turns presses, releases and taps from code into calls of the button's bindings. A release over
 * the button and OnClick both go through Click, which decides whether the bindings run, while the
 * pressed flag serves Tint.
 */
#include "platform/core/ui/Button.h"

#include "platform/core/JsonWriter.h"
#include "platform/core/Object.h"
#include "platform/core/ScreenData.h"
#include "platform/core/ui/WidgetValues.h"

namespace kf {

bool Button::Click() {
    if (!interactable || !Enabled() || Obj().Removing() || !Obj().ActiveInHierarchy()) return false;
    // A binding may rewire this button, or remove it, while the others run.
    onClick.Notify();
    return true;
}

Color Button::Tint() const {
    // Disabled wins over pressed, so a button switched off while held shows the disabled colour.
    return !interactable ? disabledColor : pressed ? pressedColor : normalColor;
}

void Button::OnPress(Vec2 point) {
    (void)point;
    pressed = true;
}

void Button::OnRelease(Vec2 point, bool over) {
    (void)point;
    // Cleared before Click, since a binding may remove this button, and cleared too when the
    // release lands elsewhere.
    pressed = false;
    // A click needs the release over the button that was pressed.
    if (over) Click();
}

void Button::Configure(const ComponentSettings& s) {
    interactable = s.Bool("interactable", interactable);
    normalColor = s.ColorValue("normalColor", normalColor);
    pressedColor = s.ColorValue("pressedColor", pressedColor);
    disabledColor = s.ColorValue("disabledColor", disabledColor);
    const std::string role = s.String("escape", "none");
    if (role == "cancel")
        escape = EscapeRole::Cancel;
    else if (role == "back")
        escape = EscapeRole::Back;
    else if (role != "none")
        s.Fail("escape must be 'cancel', 'back' or 'none', not '" + role + "'");
}

void Button::Describe(JsonWriter& out) const {
    out.Set("interactable", interactable);
    out.Set("listeners", static_cast<int>(onClick.Count()));
    if (escape != EscapeRole::None) out.Set("escape", escape == EscapeRole::Cancel ? "cancel" : "back");
}

}  // namespace kf
