#pragma once
// Shakes the camera for a moment (a wrong entry) and puts it back where it rests.

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace kf {
class Object;
}

class CameraShake : public kf::Component {
  public:
    static constexpr float WRONG_ENTRY_SHAKE = 0.25f;

    kf::Ref<kf::Object> camTransform;
    float shakeDuration = 0.0f;
    float shakeAmount = 0.00002f;
    float decreaseFactor = 1.0f;
    kf::Vec3 originalPos;

    void Configure(const kf::ComponentSettings& settings) override;
    void Start() override;
    void Update() override;
    void Describe(kf::JsonWriter& out) const override;

  private:
    kf::Object* Target() const;
};
