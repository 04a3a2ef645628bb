#pragma once
// An elemental block: it falls and lands like any block and carries no kana. Its tap comes later;
// until then tapping it does nothing.

#include "playfield/Block.h"

class WindBlock : public Block {
  public:
    void Created() override;
    void Describe(kf::Value& out) const override;

  protected:
    void Tapped() override;
};
