#pragma once
// Fills the profile screen with the counts of the profile answer that led to it and the game's
// version. The streak row stays hidden until a streak is known.

#include "platform/core/Component.h"

class Profile : public kf::Component {
  public:
    void Created() override;

    void SetDeckCount();
    void SetWordCount();
    void SetStreakCount();
    void SetVersion();
};
