/*
 * Polls the swipe flags each frame and passes them on: left to ButtonControls, down to Spawner,
 * each behind its own switch. Spawner shuts the down gesture through ActivatePanel when it drops a
 * row, so other code shares these switches.
 */
#include "playfield/BlockPanel.h"

#include "ingame/ButtonControls.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Object.h"
#include "playfield/Spawner.h"
#include "playfield/SwipeManager.h"

kf::CurrentInstance<BlockPanel> BlockPanel::item;

void BlockPanel::Configure(const kf::ComponentSettings& s) {
    inTutorial = s.Bool("inTutorial", inTutorial);
    spawnEnabled = s.Bool("spawnEnabled", spawnEnabled);
    clearEnabled = s.Bool("clearEnabled", clearEnabled);
}

void BlockPanel::Created() {
    item = this;
    swipeControls = Obj().GetComponent<SwipeManager>();
}

void BlockPanel::Start() {
    // Searches the whole engine only when Created found no SwipeManager on this object.
    if (!swipeControls) swipeControls = kf::Engine::Current().FindComponent<SwipeManager>(true);
}

void BlockPanel::Update() {
    SwipeManager* swipe = swipeControls.Get();
    if (!swipe) return;
    if (swipe->SwipeLeft() && clearEnabled) {
        // The tutorial's blocks are blocks too: one clear serves both screens.
        ButtonControls::ClearSelection();
    } else if (swipe->SwipeDown() && spawnEnabled) {
        if (auto* spawner = Spawner::spawner.Get()) spawner->SpawnNewBlocks();
    }
}

void BlockPanel::ActivatePanel(bool isActive) {
    // Leaves clearEnabled alone, so the player can still clear a selection while new rows are held
    // back.
    spawnEnabled = isActive;
}

void BlockPanel::ActivateSwipe(bool isActive) {
    spawnEnabled = isActive;
    clearEnabled = isActive;
}

void BlockPanel::Describe(kf::JsonWriter& out) const {
    out.Set("spawnEnabled", spawnEnabled);
    out.Set("clearEnabled", clearEnabled);
    out.Set("inTutorial", inTutorial);
}
