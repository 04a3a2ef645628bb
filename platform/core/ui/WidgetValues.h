#pragma once
// Small conversions shared by the UI components.

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Value.h"

namespace kf::ui {

inline Value ColorValue(Color c) {
    return Value(std::vector<float>{c.r, c.g, c.b, c.a});
}
inline float Clamp01(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

}  // namespace kf::ui
