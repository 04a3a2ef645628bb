#pragma once
// The kana spelled so far, in tap order, on a label above the field, with the letters typed
// towards the next kana; or, when the typed text starts no word in play, that it does not.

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
