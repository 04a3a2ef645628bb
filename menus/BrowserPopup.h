#pragma once
// Asks before the game sends the player to a web page (terms or privacy policy) and opens it in
// the browser on yes. The screen's other controls stay untappable until it closes.

#include <string>

#include "platform/core/Component.h"

class BrowserPopup : public kf::Component {
  public:
    // Set by the action that makes the popup, right after the copy is made.
    std::string browserUrl;
    std::string pageName;

    void Created() override;
    void Start() override;
    void Describe(kf::JsonWriter& out) const override;

    void OpenBrowser();
    void ClosePopup();

    static std::string MessageFor(const std::string& pageName);
};
