/*
 * Resolves a press with one pick, then a scan of the picked object's components.
 */
#include "platform/core/KeyboardTarget.h"

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Widget.h"

namespace kf {

Widget* KeyboardTargetAt(const Engine& engine, Vec2 screenPixel) {
    Object* target = engine.Pick(screenPixel).target;
    if (!target) return nullptr;
    for (const auto& c : target->Components()) {
        Widget* w = c->AsWidget();
        // With several matches, the first in component order wins.
        if (w && w->Enabled() && w->TakesText()) return w;
    }
    return nullptr;
}

}  // namespace kf
