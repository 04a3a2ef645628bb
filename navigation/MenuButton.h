#pragma once
// Binds a screen's button to one action of the screen's navigation object, with the argument the
// screen file gives it:
//
//     {"type": "MenuButton", "action": "LoadLevel", "screen": "2a-Login", "click": true}
//     {"type": "MenuButton", "action": "OpenBrowser", "urlSetting": "terms_url"}
//     {"type": "MenuButton", "action": "StartGame", "challenge": true}
//     {"type": "MenuButton", "action": "LoadCategoryResults", "query": "Music,Books"}
//
// An unknown action, or one without its argument, fails the screen's load.

#include <string>

#include "platform/core/Component.h"

class MenuButton : public kf::Component {
  public:
    std::string action;
    std::string argument;  // the screen, category query or build setting the action takes
    bool challenge = false;
    bool click = false;  // a click before the action, for actions that make none of their own

    void Configure(const kf::ComponentSettings& settings) override;
    void Created() override;
    void Describe(kf::JsonWriter& out) const override;

    void Run();
};
