/*
 * Shows and hides a screen's loading picture through its alpha alone. No separate flag exists:
 * Showing() reads the alpha back, and Update() turns the picture only while it is above zero.
 * TurnOn() and TurnOff() also lock and unlock the tagged buttons.
 */
#include "net/Loader.h"

#include <cmath>

#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/ui/Button.h"
#include "platform/core/ui/Image.h"

namespace {
constexpr kf::Color SHOWN{1, 1, 1, 1};
constexpr kf::Color HIDDEN{1, 1, 1, 0};
}  // namespace

void Loader::Created() {
    item = this;
    Obj().SetTapsThrough(true);
}

void Loader::Start() {
    item = this;
}

void Loader::Update() {
    if (!Showing()) return;
    // Subtracting turns it clockwise: a frame of 0.1 s takes it from 0 to -27 degrees. fmod keeps
    // the sign and holds the angle within one turn.
    float turned = Obj().Rotation() - SPIN_DEGREES_PER_SECOND * kf::Time::UnscaledDeltaTime();
    Obj().SetRotation(std::fmod(turned, 360.0f));
}

void Loader::TurnOn() {
    if (auto* image = Obj().GetComponent<kf::Image>()) image->color = SHOWN;
    ClickableButtons(false);
}

void Loader::TurnOff() {
    if (auto* image = Obj().GetComponent<kf::Image>()) image->color = HIDDEN;
    Obj().SetRotation(0.0f);  // the next showing starts upright
    ClickableButtons(true);
}

bool Loader::Showing() const {
    auto* image = Obj().GetComponent<kf::Image>();
    return image && image->color.a > 0.0f;
}

// Sets the flag outright, with no count or earlier state kept, so the last call decides for the
// tagged buttons, whichever Loader made it.
void Loader::ClickableButtons(bool btnClickable) {
    kf::Engine& engine = kf::Engine::Current();
    for (const char* tag : {"APIBtn", "ShopBtn"}) {
        // Hidden controls too, so one shown later is in the same state as the rest.
        for (kf::Object* o : engine.FindAllWithTag(tag, true)) {
            auto* button = o->GetComponent<kf::Button>();
            if (!button) button = o->GetComponentInChildren<kf::Button>(true);
            if (button) button->interactable = btnClickable;
        }
    }
}

void Loader::Describe(kf::JsonWriter& out) const {
    out.Set("showing", Showing());
}
