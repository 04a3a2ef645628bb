/*
 * Records the tutorial's word-entry controller as the current instance on creation.
 */
#include "tutorial/BlockControllerTutorial.h"

kf::CurrentInstance<BlockControllerTutorial> BlockControllerTutorial::item;

void BlockControllerTutorial::Created() {
    BlockController::Created();
    item = this;
}
