#pragma once
// The tutorial's word entry: the game's guess over the tutorial bank's words. A correct word is
// removed by the tutorial block itself, with no kanji shown.

#include "platform/core/CurrentInstance.h"
#include "playfield/BlockController.h"

class BlockControllerTutorial : public BlockController {
  public:
    static kf::CurrentInstance<BlockControllerTutorial> item;

    void Created() override;
};
