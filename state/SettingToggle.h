#pragma once
// A button that turns one stored on/off setting of the player's on and off, stored at once, and
// shows it in its label as "<caption>: On" or "<caption>: Off". `setting` names it: "large_text"
// or "high_contrast".

#include <string>

#include "platform/core/Component.h"

class SettingToggle : public kf::Component {
  public:
    std::string setting;
    std::string caption;

    void Configure(const kf::ComponentSettings& settings) override;
    void Created() override;
    void Describe(kf::JsonWriter& out) const override;

    void Toggle();
    bool IsOn() const;

  private:
    void Show();
};
