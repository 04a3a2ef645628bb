#pragma once
// One category toggle of the catalogue: on (the start) or off. The catalogue search sends the
// names of the toggles that are on. The toggle's element is named with the category string the
// server knows and has the children "btnImage" and "Icon"; its template look is the "on" look.

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace kf {
class Button;
class Image;
}  // namespace kf

class FilterButton : public kf::Component {
  public:
    bool addCategory = true;
    std::string categoryName;
    kf::Ref<kf::Button> filterBtn;
    kf::Ref<kf::Image> btnImage;
    kf::Ref<kf::Image> btnIcon;
    kf::Color selected{1.0f, 1.0f, 1.0f, 1.0f};
    kf::Color notSelected{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 75 / 255.0f};
    kf::Color selectedIcon{1.0f, 1.0f, 1.0f, 180 / 255.0f};
    kf::Color notSelectedIcon{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 130 / 255.0f};

    void Created() override;
    void Describe(kf::JsonWriter& out) const override;

    void ToggleCategory();
};
