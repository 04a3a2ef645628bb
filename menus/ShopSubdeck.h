#pragma once
// The record of one catalogue subdeck row: it shows the check icon in place of a word count and
// does nothing when tapped (subdecks are played from the library).

#include <string>

#include "platform/core/Component.h"

class ShopSubdeck : public kf::Component {
  public:
    static constexpr const char* CHECK_ICON_PATH = "Sprites/_Icons/checkIcon";

    int subdeckId = 0;
    std::string CHECK_ICON;

    void Start() override;
    void Describe(kf::JsonWriter& out) const override;

    void SetButtonType();
};
