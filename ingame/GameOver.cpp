/*
 * Closes a finished game: binds the overlay's buttons, reports the play and its words, then shows
 * the score. When the game came from a group and beat its best, the high-score element replaces
 * the final score and the result is saved. The three ways out share one pattern: ResetVolume picks
 * a loudness, ResetMusic restarts the menu track with it, and then the screen changes.
 */
#include "ingame/GameOver.h"

#include <algorithm>

#include "audio/MusicManager.h"
#include "audio/SFXManager.h"
#include "ingame/ScoreValue.h"
#include "menus/PopupParts.h"
#include "navigation/LevelManager.h"
#include "navigation/Screens.h"
#include "net/APICalls.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/PrefsStore.h"
#include "platform/core/ui/Label.h"
#include "playfield/AI.h"
#include "state/PlayerPrefsManager.h"
#include "state/ResponseDetails.h"

namespace {
// The first label of the element's part marked ScoreValue.
void ShowScoreIn(kf::Object& element, int score) {
    // An element with no mark, or a mark with no label under it, is left as it is.
    if (auto* mark = element.GetComponentInChildren<ScoreValue>(true))
        if (auto* label = mark->Obj().GetComponentInChildren<kf::Label>(true))
            label->SetText(std::to_string(score));
}
}  // namespace

void GameOver::Configure(const kf::ComponentSettings& s) {
    highScore = s.OptionalTemplate("highScore");
}

void GameOver::Start() {
    popup_parts::Bind(Obj(), "GOLibraryBtn", *this, &GameOver::LoadLibrary);
    popup_parts::Bind(Obj(), "PlayAgain", *this, &GameOver::Restart);
    popup_parts::Bind(Obj(), "GOMenuBtn", *this, &GameOver::LoadMainMenu);

    // Every finished game counts for the day's streak, whatever its score.
    if (APICalls* api = APICalls::item.Get()) StartRoutine(api->RecordPlay());
    // This and the play report come before the early return below, so games without a new best are
    // reported too.
    APICalls::ReportGameWords(Obj().GetEngine());

    const AI* game = AI::ai.Get();
    // With no game the score counts as 0, which can beat only a negative group best.
    const int score = game ? game->score : 0;
    kf::Object* finalScore = Obj().FindChild("FinalScore");
    if (finalScore) ShowScoreIn(*finalScore, score);
    // A tie is no new best.
    if (!ResponseDetails::groupSelected || !(ResponseDetails::groupScore < score)) return;
    newBest = true;
    // Another game from here is no longer this group's game.
    ResponseDetails::groupSelected = false;
    // The new best takes the final score's place, with the same number under its own heading.
    if (highScore && finalScore) finalScore->SetActive(false);
    // Without the template the final score stays visible, and the new best is still saved below.
    if (highScore) ShowScoreIn(Obj().GetEngine().Instantiate(highScore, &Obj()), score);
    if (APICalls* api = APICalls::item.Get()) StartRoutine(api->SaveScore());
}

float GameOver::ResetVolume(bool loadingLibrary) {
    float stored = kf::Engine::Current().Prefs().GetFloat(PlayerPrefsManager::MASTER_SOUND_KEY, 1.0f);
    // The cap can only lower the volume: a stored value already under MENU_MIN is kept, so a
    // player who muted the music stays muted.
    return loadingLibrary ? stored : std::min(stored, MusicManager::MENU_MIN);
}

void GameOver::ResetMusic(float newVolume) {
    MusicManager* manager = MusicManager::item.Get();
    kf::AudioPlayer* player = manager ? manager->music.Get() : nullptr;
    // The track list must hold something before it is indexed; otherwise whatever is playing goes
    // on untouched.
    if (!player || manager->levelMusicChangeArray.empty()) return;
    player->clip = manager->levelMusicChangeArray[MusicManager::MENU_TRACK];
    player->SetVolume(newVolume);
    player->loop = true;
    player->Play();
}

void GameOver::LoadLibrary() {
    ResetMusic(ResetVolume(true));
    if (LevelManager* levels = LevelManager::levelManager.Get()) levels->LoadLibrary();
}

void GameOver::Restart() {
    ResetMusic(ResetVolume(false));
    LevelManager::LoadLevel(Screens::GAME);
}

void GameOver::LoadMainMenu() {
    ResetMusic(ResetVolume(true));
    LevelManager::RestoreMenuMusic();
    SFXManager::PlayClick();
    LevelManager::LoadLevel(Screens::MAIN_MENU);
}

void GameOver::Describe(kf::JsonWriter& out) const {
    out.Set("newBest", newBest);
}
