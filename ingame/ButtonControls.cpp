/*
 * Switches the game between running and paused. PauseGame stops the clock, shuts the swipes,
 * pauses the music, hides the blocks and brings up the pause overlay; UnpauseGame closes the menus
 * and undoes these steps. The earlier row-call setting is carried from one to the other in
 * rowCallOpenAtPause, and a freeze still running is handed to a routine on resume. Other managers
 * are reached through their static instances and tested for null, so an absent one just skips its
 * step.
 */
#include "ingame/ButtonControls.h"

#include "audio/MusicManager.h"
#include "audio/SFXManager.h"
#include "ingame/OverlayController.h"
#include "ingame/WordSpawner.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/ui/Button.h"
#include "playfield/AI.h"
#include "playfield/Block.h"
#include "playfield/BlockAnimations.h"
#include "playfield/BlockPanel.h"
#include "playfield/KeyboardPlay.h"
#include "playfield/Spawner.h"

kf::CurrentInstance<ButtonControls> ButtonControls::btnControls;

namespace {

void Show(const kf::Required<kf::Object>& object, bool visible) {
    if (kf::Object* o = object.Get()) o->SetActive(visible);
}

void Show(const kf::Required<kf::Button>& button, bool visible) {
    if (kf::Button* b = button.Get()) b->Obj().SetActive(visible);
}

// A missing button counts as hidden.
bool Shown(const kf::Required<kf::Button>& button) {
    kf::Button* b = button.Get();
    return b && b->Obj().ActiveSelf();
}

// Null when either the manager or its player is absent, so callers test the result before using
// it.
kf::AudioPlayer* Music() {
    MusicManager* manager = MusicManager::item.Get();
    return manager ? manager->music.Get() : nullptr;
}

// Both flags are written together, so a caller that wants to keep one of them must pass its
// present value.
void SetSwipes(bool spawnEnabled, bool clearEnabled) {
    if (BlockPanel* panel = BlockPanel::item.Get()) {
        panel->spawnEnabled = spawnEnabled;
        panel->clearEnabled = clearEnabled;
    }
}

}  // namespace

void ButtonControls::Configure(const kf::ComponentSettings& s) {
    playButton = s.Require<kf::Button>("Play Button");
    pauseButton = s.Require<kf::Button>("Pause Button");
    clearButton = s.Require<kf::Button>("Clear Button");
    menuOverlay = s.Require<kf::Object>("MenuOverlay");
    blocks = s.Require<kf::Object>("Blocks");
}

void ButtonControls::Created() {
    btnControls = this;
}

// Play starts out hidden because the game begins unpaused; from then on PauseGame and UnpauseGame
// swap the two buttons.
void ButtonControls::Start() {
    overlayController = OverlayController::item;
    if (kf::Button* b = pauseButton.Get()) b->Bind(*this, &ButtonControls::PauseGame);
    if (kf::Button* b = playButton.Get()) b->Bind(*this, &ButtonControls::UnpauseGame);
    if (kf::Button* b = clearButton.Get()) b->Bind(*this, &ButtonControls::ClearSelectionButton);
    Show(playButton, false);
}

void ButtonControls::PauseGame() {
    kf::Time::SetTimeScale(0.0f);
    AI* ai = AI::ai.Get();
    if (ai && ai->challengeMode) {
        // Only challenge mode has its row clock stopped here. StopRoutines also drops a thaw begun
        // by an earlier resume, which UnpauseGame starts again if the ice is still on.
        if (Spawner* spawner = Spawner::spawner.Get()) spawner->updateSpawnSeconds = false;
        StopRoutines();
    }
    BlockPanel* panel = BlockPanel::item.Get();
    // Must be read before SetSwipes shuts both swipes, or it would always be false and the resume
    // could not reopen the row call. Without a panel it counts as open.
    rowCallOpenAtPause = panel ? panel->spawnEnabled : true;
    SetSwipes(false, false);
    if (kf::AudioPlayer* music = Music()) music->Pause();
    Show(pauseButton, false);
    Show(playButton, true);
    Show(blocks, false);
    ShowPauseOverlay();
}

void ButtonControls::ShowPauseOverlay() {
    Show(menuOverlay, true);
    if (OverlayController* overlays = overlayController.Get()) overlays->CreatePauseOverlay();
    if (AI* ai = AI::ai.Get()) ai->TouchableBlocks(false);
}

// Also usable without resuming: it leaves the clock, the music and the swipes as they are.
void ButtonControls::CloseMenus() {
    SFXManager::PlayClick();
    OverlayController* overlays = overlayController.Get();
    if (overlays) overlays->RemoveSettingsOverlay();
    Show(menuOverlay, false);
    Show(blocks, true);
    if (overlays) {
        overlays->RemovePauseOverlay();
        // The play button stays reachable from the dictionary, which must not stay over the game.
        overlays->RemoveDictionaryOverlay();
    }
}

void ButtonControls::UnpauseGame() {
    CloseMenus();
    Show(pauseButton, true);
    Show(playButton, false);
    Show(menuOverlay, false);
    AI* ai = AI::ai.Get();
    if (ai) ai->TouchableBlocks(true);
    if (kf::AudioPlayer* music = Music()) music->UnPause();
    kf::Time::SetTimeScale(1.0f);
    // Clearing always opens again, but calling a row returns only to what it was at the pause.
    SetSwipes(rowCallOpenAtPause, true);
    BlockAnimations* field = BlockAnimations::item.Get();
    bool iceStarted = field && field->iceStarted;
    // With no freeze in challenge mode the row clock restarts at once. With a freeze, control
    // falls through to the thaw below, whatever the mode.
    if (ai && ai->challengeMode && !iceStarted) {
        if (Spawner* spawner = Spawner::spawner.Get()) spawner->updateSpawnSeconds = true;
        return;
    }
    if (!iceStarted) return;
    // A freeze keeps the row clock off: this thaw (cancelled by the next pause) or the freeze's
    // own switches it back on when the 20 s are up.
    StartRoutine(field->StopIceAnimation());
}

// Hides both buttons behind the backdrop, so the player can neither pause nor resume from them.
void ButtonControls::RemovePlayPause() {
    Show(menuOverlay, true);
    Show(playButton, false);
    Show(pauseButton, false);
}

void ButtonControls::ShowDictionary() {
    if (OverlayController* overlays = overlayController.Get()) overlays->CreateDictionaryOverlay();
}

void ButtonControls::ShowSettings() {
    if (OverlayController* overlays = overlayController.Get()) overlays->CreateSettingsOverlay();
}

void ButtonControls::ClearSelectionButton() {
    ClearSelection();
}

// Static, so it works without an instance of this class. The blocks need a current engine, but the
// guess is emptied even without one, keeping the two in step.
void ButtonControls::ClearSelection() {
    if (kf::Engine::HasCurrent())
        for (Block* block : kf::Engine::Current().FindComponents<Block>(true)) {
            if (!block->blockSelected) continue;
            block->blockSelected = false;
            // White at full opacity puts back the untinted look of a block that is no longer
            // selected.
            block->SetTint({1.0f, 1.0f, 1.0f, 1.0f});
        }
    WordSpawner::currentGuess.clear();
    // A half-typed kana goes with the selection, so the next word starts clean.
    if (KeyboardPlay* keyboard = KeyboardPlay::item.Get()) keyboard->DropTyped();
}

void ButtonControls::Describe(kf::JsonWriter& out) const {
    out.Set("playButton", Shown(playButton));
    out.Set("pauseButton", Shown(pauseButton));
    out.Set("menuOverlay", menuOverlay ? menuOverlay->ActiveSelf() : false);
}
