#pragma once
// The tutorial field's landings, removals and compaction: the game's, with no landing sound, no
// game-over or study checks and no score. The first landing of each row moves the script on.

#include "platform/core/CurrentInstance.h"
#include "playfield/BlockAnimations.h"

class Tutorial;

class BlockAnimationsTutorial : public BlockAnimations {
  public:
    static kf::CurrentInstance<BlockAnimationsTutorial> item;

    kf::Ref<Tutorial> tutorial;
    // Whether this row's first landing has told the script; the script re-arms it for row 2.
    bool popUpTripped = false;

    void Created() override;
    void Start() override;
    void Describe(kf::JsonWriter& out) const override;

    void SnapBlockToGrid(Block& b) override;
    void CountRemoval(int count, const kf::TemplateRef& collapseTemplate) override;
};
