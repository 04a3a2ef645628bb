#pragma once
// The root of a UI layer. Its children are laid out in canvas units (1920 x 1080, y up) and are
// drawn over the world, canvases in ascending sort order.

#include "platform/core/Component.h"

namespace kf {

class Canvas : public Component {
  public:
    int sortOrder = 0;
    void Configure(const ComponentSettings& settings) override;
    void Describe(JsonWriter& out) const override;
};

}  // namespace kf
