#pragma once
// The bar that shows how far the row clock has run towards the next timed row.

#include "platform/core/Component.h"

class SpawnerTimer : public kf::Component {
  public:
    static constexpr float MAX_WIDTH = 1320.25f;
    float timerWidth = 0.0f;

    void Update() override;
    void Describe(kf::JsonWriter& out) const override;
};
