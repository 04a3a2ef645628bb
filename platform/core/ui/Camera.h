#pragma once
// The world camera: an orthographic view centred on its object's position, showing `halfHeight`
// world units above and below the centre across the canvas height.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace kf {

class Camera : public Component {
  public:
    // The deep blue a camera starts with, and what the window shows when there is no camera.
    static inline const Color DEFAULT_BACKGROUND = Color::FromBytes(12, 20, 48);

    float halfHeight = 5.0f;
    Color background = DEFAULT_BACKGROUND;
    void Configure(const ComponentSettings& settings) override;
    void Describe(JsonWriter& out) const override;
};

}  // namespace kf
