#include "platform/core/EscapeKey.h"

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/ScreenOrder.h"
#include "platform/core/ui/Button.h"

namespace kf {
namespace {

// The shown button with that role drawn last (on top), or null.
Object* TopmostWith(const ScreenOrder& order, Button::EscapeRole role) {
    const auto& ui = order.Ui();
    for (auto it = ui.rbegin(); it != ui.rend(); ++it) {
        auto* button = it->object->GetComponent<Button>();
        if (button && button->Enabled() && button->escape == role) return it->object;
    }
    return nullptr;
}

}  // namespace

bool PressEscapeTarget(Engine& engine) {
    ScreenOrder order;
    order.Collect(engine);
    Object* target = TopmostWith(order, Button::EscapeRole::Cancel);
    if (!target) target = TopmostWith(order, Button::EscapeRole::Back);
    // Under a panel with no cancel control of its own (the game-over overlay), Escape does nothing.
    if (!target || engine.CoveredBy(*target)) return false;
    auto* button = target->GetComponent<Button>();
    return button->interactable && engine.Tap(*target);
}

}  // namespace kf
