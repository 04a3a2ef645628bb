/*
 * Connects a block's selection and word results to the tutorial script. The first selection,
 * tracked by a flag on the script that its blocks share, and correct entries advance it a step; a
 * wrong entry shows a hint and clears the selection without advancing.
 */
#include "tutorial/TutorialBlock.h"

#include <string>

#include "ingame/ButtonControls.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "tutorial/BlockAnimationsTutorial.h"
#include "tutorial/Tutorial.h"

kf::CurrentInstance<TutorialBlock> TutorialBlock::block;

void TutorialBlock::Start() {
    Block::Start();
    block = this;
    tutorial = Tutorial::item;
}

Tutorial* TutorialBlock::Script() {
    // Start may have cached an empty reference, so the lookup is repeated here; callers still
    // check for null.
    if (!tutorial) tutorial = Tutorial::item;
    return tutorial.Get();
}

void TutorialBlock::SelectBlock() {
    Tutorial* script = Script();
    if (script && !script->blockSelected) {
        script->blockSelected = true;
        script->ShowNextStep();
    }
    Block::SelectBlock();
}

void TutorialBlock::HandleCorrectEntry(Word& w) {
    BlockAnimations* animations = Animations();
    // Without animations nothing is removed, so the script must not advance either.
    if (!animations) return;
    kf::TemplateRef plain = collapse.plain ? collapse.plain : SharedCollapse().plain;
    animations->RemoveAndMove(animations->GetSelectedBlocks(), plain, &w);
    if (Tutorial* script = Script()) {
        // A removed popup cannot return, so later wrong entries only highlight blocks and clear
        // the selection.
        script->RemovePopup(Tutorial::WrongGuess);
        script->ShowNextStep();
    }
}

void TutorialBlock::HandleWrongEntry() {
    if (Tutorial* script = Script()) script->ShowPopup(Tutorial::WrongGuess);
    HighlightBlocks();
    ClearSelection();
}

void TutorialBlock::HighlightBlocks() {
    BlockAnimationsTutorial* field = BlockAnimationsTutorial::item.Get();
    if (!field) return;
    for (TutorialBlock* b : kf::Engine::Current().FindComponents<TutorialBlock>(true)) {
        // A block without kana (the power-up) is in no word.
        std::string text = b->Text();
        // This is a substring match: "ほ" is found in the hint word. Empty text would match at
        // position 0, hence its separate test.
        if (!b->elemental && !text.empty() && HINT_WORD.find(text) != std::string_view::npos)
            b->SetLook(field->BLOCK_LIGHTNING);
    }
}

void TutorialBlock::ClearSelection() {
    // Every block of the tutorial's field is a tutorial block: the game's clear serves.
    ButtonControls::ClearSelection();
}

void TutorialBlock::Describe(kf::JsonWriter& out) const {
    DescribeBlock(out);
    out.Set("sprite", Look());
}
