/*
 * Swaps the pause, settings and dictionary overlays for one another and opens the exit question,
 * game-over and review overlays. CreateOverlay instantiates a template inside the shared
 * container; the Create methods then keep a Ref where the overlay must be found again and bind its
 * buttons to further methods here. The back buttons of settings and dictionary lead to
 * CreatePauseOverlay, which makes the pause overlay anew rather than showing a hidden one.
 */
#include "ingame/OverlayController.h"

#include "audio/SFXManager.h"
#include "audio/SettingsController.h"
#include "ingame/DictionaryBack.h"
#include "ingame/DictionaryButton.h"
#include "ingame/DictionaryScroll.h"
#include "ingame/ReviewPanel.h"
#include "ingame/SettingsBack.h"
#include "ingame/SettingsButton.h"
#include "ingame/WordSpawner.h"
#include "net/APICalls.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/ui/Button.h"
#include "playfield/AI.h"

kf::CurrentInstance<OverlayController> OverlayController::item;

namespace {

// Binds the button on the object that carries the mark T (or on one of its children) to a method
// of the controller.
template <class T>
void WireMarked(kf::Object& overlay, OverlayController& controller, void (OverlayController::*method)()) {
    // The search goes by component type, so the button's object may have any name; an overlay
    // without the mark simply gets no binding.
    if (auto* mark = overlay.GetComponentInChildren<T>(true))
        kf::BindButton(&mark->Obj(), controller, method);
}

}  // namespace

void OverlayController::Configure(const kf::ComponentSettings& s) {
    pauseOverlay = s.OptionalTemplate("pauseOverlay");
    settingsOverlay = s.OptionalTemplate("settingsOverlay");
    dictionaryOverlay = s.OptionalTemplate("dictionaryOverlay");
    exitPopup = s.OptionalTemplate("exitPopup");
    gameOverOverlay = s.OptionalTemplate("gameOverOverlay");
    reviewOverlay = s.OptionalTemplate("reviewOverlay");
    overlays = s.Require<kf::Object>("Overlays");
}

void OverlayController::Created() {
    // Registered at once as well, so controls made in the same frame find it.
    item = this;
}

void OverlayController::Start() {
    item = this;
}

kf::Object* OverlayController::CreateOverlay(const kf::TemplateRef& templ) {
    // A template the screen did not give yields null, and callers have to allow for that.
    if (!templ) return nullptr;
    return &Obj().GetEngine().Instantiate(templ, overlays.Get());
}

void OverlayController::CreatePauseOverlay() {
    SFXManager::PlayClick();
    // Both removals do nothing when their overlay is not open, so this method serves the first
    // pause as well as the way back from either overlay. Coming from the settings, the removal
    // also saves the sound preferences.
    RemoveSettingsOverlay();
    RemoveDictionaryOverlay();
    kf::Object* overlay = CreateOverlay(pauseOverlay);
    // Stored even when null, so the Ref never keeps pointing at an earlier overlay.
    pause = overlay;
    if (!overlay) return;
    WireMarked<DictionaryButton>(*overlay, *this, &OverlayController::CreateDictionaryOverlay);
    WireMarked<SettingsButton>(*overlay, *this, &OverlayController::CreateSettingsOverlay);
    // This button is found by its object name, unlike the two above, so renaming it in the
    // template breaks the link.
    kf::BindButton(overlay->FindChild("Library Button"), *this, &OverlayController::CreateExitPopup);
}

void OverlayController::RemovePauseOverlay() {
    // The overlay may already be gone, in which case the Ref gives null and only the reset is left
    // to do.
    if (kf::Object* overlay = pause.Get()) kf::Destroy(overlay);
    pause.Reset();
}

void OverlayController::CreateSettingsOverlay() {
    // Without its template the pause overlay stays, so the player is never left with nothing.
    if (!settingsOverlay) return;
    SFXManager::PlayClick();
    RemovePauseOverlay();
    kf::Object* overlay = CreateOverlay(settingsOverlay);
    settings = overlay;
    if (overlay) WireMarked<SettingsBack>(*overlay, *this, &OverlayController::CreatePauseOverlay);
}

void OverlayController::RemoveSettingsOverlay() {
    // The preferences must be saved before the overlay is destroyed, because the controller that
    // holds them lives inside it.
    if (kf::Object* overlay = settings.Get()) {
        // Every way out of the settings keeps what the player set.
        if (auto* controller = overlay->GetComponentInChildren<SettingsController>(true))
            controller->SaveSoundPrefs();
        kf::Destroy(overlay);
    }
    settings.Reset();
}

void OverlayController::CreateDictionaryOverlay() {
    // As with the settings, this check comes before the pause overlay is removed.
    if (!dictionaryOverlay) return;
    SFXManager::PlayClick();
    RemovePauseOverlay();
    kf::Object* overlay = CreateOverlay(dictionaryOverlay);
    dictionary = overlay;
    if (!overlay) return;
    // The list is filled here by an explicit call, once the overlay exists.
    if (auto* list = overlay->GetComponentInChildren<DictionaryScroll>(true)) list->DisplayWords();
    WireMarked<DictionaryBack>(*overlay, *this, &OverlayController::CreatePauseOverlay);
}

void OverlayController::RemoveDictionaryOverlay() {
    if (kf::Object* overlay = dictionary.Get()) kf::Destroy(overlay);
    dictionary.Reset();
}

void OverlayController::CreateExitPopup() {
    // Over the pause overlay, which stays: "no" leaves the player where they were.
    SFXManager::PlayClick();
    // The result is not kept, so this controller has no handle for closing the popup later.
    CreateOverlay(exitPopup);
}

void OverlayController::CreateGameOverOverlay() {
    kf::Object* overlay = CreateOverlay(gameOverOverlay);
    kf::Object* button = overlay ? overlay->FindChild("Review Button") : nullptr;
    // Without a review template the button would do nothing, so it is hidden.
    if (button && !reviewOverlay) button->SetActive(false);
    kf::BindButton(button, *this, &OverlayController::CreateReviewFromGameOver);
}

bool OverlayController::ReviewsOnLeaving() const {
    const AI* game = AI::ai.Get();
    const WordSpawner* bank = WordSpawner::item.Get();
    // Challenge games are excluded because they end in a game over, which offers the review
    // itself. A bank that has shown no words has nothing to review.
    return reviewOverlay && game && !game->challengeMode && bank && !bank->shownWords.empty();
}

void OverlayController::CreateReviewOverlay(bool leaving) {
    if (!reviewOverlay) return;
    // No click here on the way out; the click is played only when the review is opened from the
    // game-over overlay.
    if (!leaving) SFXManager::PlayClick();
    // A study game has no game over: its words are reported as it is left.
    if (leaving) APICalls::ReportGameWords(Obj().GetEngine());
    // At most one review is tracked: an earlier one is destroyed before its Ref is overwritten.
    if (kf::Object* old = review.Get()) kf::Destroy(old);
    kf::Object* overlay = CreateOverlay(reviewOverlay);
    review = overlay;
    // The panel reads this flag to name its close button and to decide where closing leads.
    if (auto* panel = overlay ? overlay->GetComponent<ReviewPanel>() : nullptr) panel->leaving = leaving;
}

void OverlayController::Describe(kf::JsonWriter& out) const {
    out.Set("pause", static_cast<bool>(pause));
    out.Set("settings", static_cast<bool>(settings));
    out.Set("dictionary", static_cast<bool>(dictionary));
    out.Set("review", static_cast<bool>(review));
}
