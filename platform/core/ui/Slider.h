#pragma once
// A horizontal slider with a value held in 0..1.

#include <functional>
#include <vector>

#include "platform/core/Component.h"

namespace kf {

class Slider : public Component {
  public:
    bool interactable = true;
    float Value01() const { return value; }
    // Sets the value (held in 0..1) and tells the listeners when it changed.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    void AddListener(std::function<void(float)> action) { onChanged.push_back(std::move(action)); }

    void Configure(const ComponentSettings& settings) override;
    void Describe(Value& out) const override;

  private:
    float value = 0.0f;
    std::vector<std::function<void(float)>> onChanged;
};

}  // namespace kf
