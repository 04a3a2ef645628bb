#pragma once
// The catalogue deck screen's library control. When the screen opens it asks the server whether
// the deck is in the player's library: if not, the "Add to library" button shows; if so, the
// "In your library" note, and each subdeck row its check. Until the answer comes (or when none
// comes) neither shows. A tap on the button adds the deck; once the server has it, the note takes
// the button's place and the rows get their checks.

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Required.h"

namespace kf {
class Object;
}

class AddToLibrary : public kf::Component {
  public:
    enum class State { Asking, NotInLibrary, InLibrary };

    kf::Required<kf::Object> addButton;
    kf::Required<kf::Object> inLibraryNote;
    State state = State::Asking;

    void Configure(const kf::ComponentSettings& settings) override;
    void Created() override;
    void Start() override;
    void Describe(kf::JsonWriter& out) const override;

    // The button's action.
    void Add();
    void Show(State shown);
};
