/*
 * Settles each landed block on the grid and tells the tutorial script about just the first landing
 * since popUpTripped was last cleared.
 */
#include "tutorial/BlockAnimationsTutorial.h"

#include "platform/core/JsonWriter.h"
#include "tutorial/Tutorial.h"

kf::CurrentInstance<BlockAnimationsTutorial> BlockAnimationsTutorial::item;

void BlockAnimationsTutorial::Created() {
    BlockAnimations::Created();
    item = this;
    tutorial = Tutorial::item;
}

void BlockAnimationsTutorial::Start() {
    BlockAnimations::Start();
    if (!tutorial) tutorial = Tutorial::item;
}

void BlockAnimationsTutorial::SnapBlockToGrid(Block& b) {
    PlaceOnGrid(b);
    if (popUpTripped) return;
    // The flag is already set here, so a script step that clears it during this call keeps its
    // effect.
    popUpTripped = true;
    Tutorial* script = tutorial.Get();
    if (!script) script = Tutorial::item.Get();
    if (script) script->ShowNextStep();
}

void BlockAnimationsTutorial::CountRemoval(int, const kf::TemplateRef&) {}

void BlockAnimationsTutorial::Describe(kf::JsonWriter& out) const {
    out.Set("popUpTripped", popUpTripped);
    out.Set("BLOCK_DEFAULT", BLOCK_DEFAULT);
    out.Set("BLOCK_LIGHTNING", BLOCK_LIGHTNING);
}
