#pragma once
// The kana spelled so far, in tap order, on a label above the field.

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace kf {
class Label;
}

class GuessStrip : public kf::Component {
  public:
    void Start() override;
    void Update() override;

  private:
    kf::Ref<kf::Label> label;
};
