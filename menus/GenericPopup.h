#pragma once
// The yes/no question before leaving a game: yes goes back to the library, no closes it.

#include "platform/core/Component.h"

class GenericPopup : public kf::Component {
  public:
    void Created() override;
    void ClosePopup();

  private:
    void Yes();
};
