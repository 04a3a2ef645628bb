#include "platform/core/ui/Slider.h"

#include "platform/core/ScreenData.h"
#include "platform/core/ui/WidgetValues.h"

namespace kf {

void Slider::SetValue(float v) {
    float clamped = ui::Clamp01(v);
    if (clamped == value) return;
    value = clamped;
    auto actions = onChanged;
    for (auto& action : actions)
        action(value);
}

void Slider::SetValueWithoutNotify(float v) {
    value = ui::Clamp01(v);
}

void Slider::Configure(const ComponentSettings& s) {
    value = ui::Clamp01(s.Float("value", value));
    interactable = s.Bool("interactable", interactable);
}

void Slider::Describe(Value& out) const {
    out.Set("value", value);
    out.Set("interactable", interactable);
}

}  // namespace kf
