#pragma once
// The tutorial's block: it falls, lands and is tapped as a game block does, and tells the
// tutorial's script about the first selection and the first correct word. A wrong word marks the
// blocks of the first word instead of shaking the field; it makes no sound and is never frozen.

#include <string_view>

#include "platform/core/CurrentInstance.h"
#include "platform/core/Ref.h"
#include "playfield/Block.h"

class Tutorial;

class TutorialBlock : public Block {
  public:
    // The word the wrong-guess hint points at.
    static constexpr std::string_view HINT_WORD = "にほんご";

    static kf::CurrentInstance<TutorialBlock> block;

    kf::Ref<Tutorial> tutorial;

    void Start() override;
    void Describe(kf::JsonWriter& out) const override;

    // Gives every block of the hint word the lightning picture, until it is removed.
    static void HighlightBlocks();
    static void ClearSelection();

  protected:
    void SelectBlock() override;
    void HandleCorrectEntry(Word& w) override;
    void HandleWrongEntry() override;

  private:
    Tutorial* Script();
};
