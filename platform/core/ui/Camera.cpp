/*
 * Reads a camera's settings over its current values and reports its half height.
 */
#include "platform/core/ui/Camera.h"

#include "platform/core/JsonWriter.h"
#include "platform/core/ScreenData.h"
#include "platform/core/ui/WidgetValues.h"

namespace kf {
void Camera::Configure(const ComponentSettings& s) {
    halfHeight = s.Float("halfHeight", halfHeight);
    // The negated test refuses NaN as well as zero and negatives.
    if (!(halfHeight > 0.0f)) s.Fail("halfHeight must be positive");
    background = s.ColorValue("background", background);
}
void Camera::Describe(JsonWriter& out) const {
    out.Set("halfHeight", halfHeight);
}

}  // namespace kf
