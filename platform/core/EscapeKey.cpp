/*
 * Tries a fixed list of object names in order and has the engine tap the first one carrying an
 * interactable Button.
 */
#include "platform/core/EscapeKey.h"

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/ui/Button.h"

namespace kf {
namespace {

const char* const ESCAPE_TARGETS[] = {"Pause Button", "Back", "Back Button", "BackButton"};

}  // namespace

bool PressEscapeTarget(Engine& engine) {
    for (const char* name : ESCAPE_TARGETS) {
        Object* target = engine.Find(name);
        auto* button = target ? target->GetComponent<Button>() : nullptr;
        // A disabled match moves on to the next name; a failed tap does not.
        if (button && button->interactable) return engine.Tap(*target);
    }
    return false;
}

}  // namespace kf
