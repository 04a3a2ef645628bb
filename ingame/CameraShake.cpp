/*
 * While shakeDuration is above zero, Update places the target at a random offset from the position
 * Start recorded, then returns it there.
 */
#include "ingame/CameraShake.h"

#include "platform/core/Clock.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Object.h"
#include "platform/core/Random.h"
#include "platform/core/ScreenData.h"
#include "platform/core/Value.h"

void CameraShake::Configure(const kf::ComponentSettings& s) {
    shakeAmount = s.Float("shakeAmount", shakeAmount);
    decreaseFactor = s.Float("decreaseFactor", decreaseFactor);
}

// Without a camTransform the component shakes its own object.
kf::Object* CameraShake::Target() const {
    kf::Object* target = camTransform.Get();
    return target ? target : &Obj();
}

void CameraShake::Start() {
    originalPos = Target()->LocalPosition();
}

void CameraShake::Update() {
    kf::Object* target = Target();
    if (shakeDuration > 0.0f) {
        const float step = kf::Time::DeltaTime();
        // Paused, no game time runs: the camera holds the offset it had.
        if (step == 0.0f) return;
        kf::Vec3 offset{kf::Random::Range(-0.1f, 0.1f), kf::Random::Range(-0.1f, 0.1f),
                        kf::Random::Range(-0.1f, 0.1f)};
        // Offsets start from the resting place, not the last position, so they never add up to a
        // drift.
        target->SetLocalPosition(originalPos + offset * shakeAmount);
        // With a factor of 1, a duration of 0.25 lasts 0.25 s of game time; with 2, half that.
        shakeDuration -= step * decreaseFactor;
    } else {
        shakeDuration = 0.0f;
        // Written on every idle frame, so a move made elsewhere is undone unless originalPos
        // changes too.
        target->SetLocalPosition(originalPos);
    }
}

void CameraShake::Describe(kf::JsonWriter& out) const {
    out.Set("shakeDuration", shakeDuration);
    out.Set("shakeAmount", shakeAmount);
    out.Set("decreaseFactor", decreaseFactor);
    out.Set("originalPos", kf::Value(std::vector<float>{originalPos.x, originalPos.y, originalPos.z}));
}
