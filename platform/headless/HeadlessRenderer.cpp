/*
 * Draw builds into the same member list each time and counts the frame.
 */
#include "platform/headless/HeadlessRenderer.h"

namespace kf {

const DrawList& HeadlessRenderer::Draw() {
    builder.Build(engine, list, measurer);
    ++frames;
    return list;
}

}  // namespace kf
