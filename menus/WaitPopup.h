#pragma once
// The offer to stop waiting for a server that has not answered: a message and one button,
// "Stop waiting", which Escape presses too. Stopping cancels the request; the screen then comes
// back as after a failed connection. The request layer removes the offer when the answer comes.
// Reads the wait it stops from APICalls, set just before it was made.

#include <optional>

#include "platform/core/Component.h"
#include "platform/core/HttpAwait.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace kf {
class Button;
}

class WaitPopup : public kf::Component {
  public:
    static constexpr const char* MESSAGE = "The server has not answered yet.";
    static constexpr const char* BUTTON_TEXT = "Stop waiting";

    kf::Ref<kf::Button> button;
    std::optional<kf::HttpWait> wait;

    void Created() override;
    void Update() override;
    void Describe(kf::JsonWriter& out) const override;
    void StopWaiting();
};
