/*
 * Reads a canvas's sort order from its settings, with the current one as fallback, and reports it
 * as JSON.
 */
#include "platform/core/ui/Canvas.h"

#include "platform/core/JsonWriter.h"
#include "platform/core/ScreenData.h"
#include "platform/core/ui/WidgetValues.h"

namespace kf {

void Canvas::Configure(const ComponentSettings& s) {
    sortOrder = s.Int("sortOrder", sortOrder);
}
void Canvas::Describe(JsonWriter& out) const {
    out.Set("sortOrder", sortOrder);
}

}  // namespace kf
