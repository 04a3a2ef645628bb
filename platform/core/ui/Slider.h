#pragma once
// A horizontal slider with a value held in 0..1: a track, the filled part up to the value and a
// round handle. A press on it sets the value under the pointer and a drag moves it.

#include <functional>
#include <vector>

#include "platform/core/Widget.h"

namespace kf {

class Slider : public Widget {
  public:
    bool interactable = true;
    float Value01() const { return value; }
    // Sets the value (held in 0..1) and tells the listeners when it changed.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    void AddListener(std::function<void(float)> action) { onChanged.push_back(std::move(action)); }

    void Configure(const ComponentSettings& settings) override;
    void Describe(JsonWriter& out) const override;

    void Draw(DrawContext& ctx) const override;
    bool Interactive() const override { return true; }
    bool CapturesDrag() const override { return true; }
    void OnPress(Vec2 point) override { SetFromPointer(point); }
    void OnDrag(Vec2 point) override { SetFromPointer(point); }
    void Summarize(WidgetSummary& out) const override { out.value = kf::Value(value); }

  private:
    void SetFromPointer(Vec2 point);
    float value = 0.0f;
    std::vector<std::function<void(float)>> onChanged;
};

}  // namespace kf
