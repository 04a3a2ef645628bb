#pragma once
// The library screen's loader: creates the player's deck list in the screen's canvas.

#include "platform/core/Component.h"
#include "platform/core/ScreenData.h"

class LibraryLoader : public kf::Component {
  public:
    kf::TemplateRef deckListTemplate;
    // The list shown instead while the game runs without the server (ResponseDetails::offline).
    kf::TemplateRef keptListTemplate;

    void Configure(const kf::ComponentSettings& settings) override;
    void Created() override;
};
