#pragma once
// The record of one catalogue subdeck row: it shows no word count, the check icon ("in your
// library") only once the library is known to hold the deck, and does nothing when tapped
// (subdecks are played from the library).

#include <string>

#include "platform/core/Component.h"

class ShopSubdeck : public kf::Component {
  public:
    static constexpr const char* CHECK_ICON_PATH = "Sprites/_Icons/checkIcon";

    int subdeckId = 0;
    std::string CHECK_ICON;
    bool inLibrary = false;

    void Start() override;
    void Describe(kf::JsonWriter& out) const override;

    void SetButtonType();
    // Shows the check icon when the player's library holds this subdeck's deck, hides it otherwise.
    void ShowInLibrary(bool held);
};
