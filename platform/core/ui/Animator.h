#pragma once
// Named animation states played on an object, as tweens of its scale and image alpha.
// A screen file lists the states: {"name": "2xMultiplier", "kind": "pulse", "duration": 0.5,
// "amount": 0.3}. Kinds: "pulse" (grow by `amount` and back), "grow" (from 0 to full size),
// "fade" (alpha 0 to 1), "shake" (side to side by `amount`). Tweens run in game time.

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace kf {

class Animator : public Component {
  public:
    struct State {
        std::string name;
        std::string kind = "pulse";
        float duration = 0.5f;
        float amount = 0.25f;
    };
    std::vector<State> states;

    // Plays a state from its start; an unknown state is logged and ignored.
    void Play(const std::string& stateName);
    const std::string& CurrentState() const { return current; }
    int PlayCount() const { return playCount; }
    bool Playing() const { return playing; }

    void Created() override;
    void Update() override;
    void Configure(const ComponentSettings& settings) override;
    void Describe(JsonWriter& out) const override;

  private:
    void Apply(float t);
    const State* Find(const std::string& name) const;
    std::string current;
    float elapsed = 0.0f;
    bool playing = false;
    int playCount = 0;
    float restScale = 1.0f;
    Vec3 restPosition;
};

}  // namespace kf
