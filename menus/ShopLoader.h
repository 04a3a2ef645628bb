#pragma once
// The catalogue results screens' loader: titles the screen with the search text after a search,
// else with the categories browsed, and creates the catalogue's deck list in the canvas.

#include "platform/core/Component.h"
#include "platform/core/Required.h"
#include "platform/core/ScreenData.h"

namespace kf {
class Label;
}

class ShopLoader : public kf::Component {
  public:
    kf::TemplateRef deckListTemplate;
    kf::Required<kf::Label> title;

    void Configure(const kf::ComponentSettings& settings) override;
    void Created() override;
};
