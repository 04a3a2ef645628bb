#pragma once
// The "×2" / "×3" sign beside the score: shown for a moment each time the multiplier animation
// plays one of its states, with the text given for that state.

#include <map>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Required.h"

namespace kf {
class Animator;
class Label;
class Object;
}  // namespace kf

class MultiplierCallout : public kf::Component {
  public:
    kf::Required<kf::Object> callout;  // the sign, hidden between plays
    kf::Required<kf::Label> text;
    std::map<std::string, std::string> texts;  // animation state -> what the sign says
    float holdSeconds = 1.2f;                  // game time

    void Configure(const kf::ComponentSettings& settings) override;
    void Start() override;
    void Update() override;
    void Describe(kf::JsonWriter& out) const override;

  private:
    kf::Ref<kf::Animator> animator;
    int seenPlays = 0;
    float shownFor = 0.0f;
};
