#pragma once
// Small conversions shared by the UI components.

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Value.h"

namespace kf::ui {

// A colour as a component's fields list it: [r, g, b, a].
inline std::array<float, 4> ColorItems(Color c) {
    return {c.r, c.g, c.b, c.a};
}
inline float Clamp01(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

}  // namespace kf::ui
