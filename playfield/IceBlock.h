#pragma once
// The ice block: tapping it takes it off the field and freezes the field for 20 s of game time,
// during which no new row comes, neither by the row clock nor by a swipe. It falls and lands like
// any block and carries no kana.

#include "playfield/Block.h"

class IceBlock : public Block {
  public:
    void Created() override;
    void Describe(kf::JsonWriter& out) const override;

  protected:
    void Tapped() override;
};
