#pragma once
// The record of one group tile on the group selection overlay: a tap plays that group.

#include "platform/core/Component.h"

class Group : public kf::Component {
  public:
    int id = 0;
    int score = 0;

    void Created() override;
    void Describe(kf::JsonWriter& out) const override;

    void LoadGameFromGroup();
    // What the game and its game-over screen need of the group.
    void SetResponseDetails();
};
