#pragma once
// The error message box of the request layer: the message, a code line (left out for the codes
// whose messages say it all) and one button that only closes it. Reads the texts that APICalls
// set just before it was made.

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace kf {
class Button;
}

class ErrorPopup : public kf::Component {
  public:
    kf::Ref<kf::Button> button;

    void Created() override;
    void Describe(kf::Value& out) const override;
    void Close();

    // The codes "2000", "2010", "2020" and the empty code show no code line.
    static bool ShowsCodeLine(const std::string& code);
};
