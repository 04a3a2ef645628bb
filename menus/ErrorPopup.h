#pragma once
// The error message box of the request layer: the message, a code line (left out for the codes
// whose messages say it all), a detail line when a failed connection was more than no network
// (a refused certificate, an answer that could not be read, a wait the player stopped) and a
// button that only closes it. Reads the texts that APICalls
// set just before it was made. When a word request failed to connect and a word list of that
// selection is kept, a second button, "Play offline", closes it and starts the game with that
// list; otherwise that button is removed.

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace kf {
class Button;
}

class ErrorPopup : public kf::Component {
  public:
    kf::Ref<kf::Button> button;
    kf::Ref<kf::Button> offlineButton;
    // The kept word list "Play offline" starts; empty when the popup offers none.
    std::string offlineWords;

    // Where the two buttons stand when both show (the template centres the one button).
    static constexpr float TWO_BUTTON_OFFSET = 215.0f;

    void Created() override;
    void Describe(kf::JsonWriter& out) const override;
    void Close();
    void PlayOffline();

    // The codes "2000", "2010", "2020" and the empty code show no code line.
    static bool ShowsCodeLine(const std::string& code);
};
