#pragma once
// The loading indicator of a screen: a picture over everything that shows while a request is
// out. While it shows, the screen's request controls (tag "APIBtn") and its other guarded
// controls (tag "ShopBtn") do not react, so the player cannot send the same request twice.
// While it shows it spins; it never stops the pointer, so a hidden one leaves the controls under
// it tappable.

#include "platform/core/Component.h"
#include "platform/core/CurrentInstance.h"
#include "platform/core/Ref.h"

class Loader : public kf::Component {
  public:
    static inline kf::CurrentInstance<Loader> item;
    // Clockwise, in real time: a paused game's indicator spins too.
    static constexpr float SPIN_DEGREES_PER_SECOND = 270.0f;

    void Created() override;
    void Start() override;
    void Update() override;
    void Describe(kf::JsonWriter& out) const override;

    void TurnOn();
    void TurnOff();
    // Every "APIBtn", then every "ShopBtn": the button on the object, else the first one inside it.
    static void ClickableButtons(bool btnClickable);
    bool Showing() const;
};
