/*
 * Plays the run's looping music on one player and moves its volume with fades that run as
 * routines, one step a frame. The first copy becomes the current instance and listens for loaded
 * screens; later copies switch themselves off. Start begins the menu track if nothing plays,
 * ChangeMusic swaps the track, and opening the game screen dips the volume. Fade-ins and the dip
 * take their level from the stored preference, while ChangeVolume sets the player directly and
 * stores nothing.
 */
#include "audio/MusicManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "audio/PlayerWithRole.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Log.h"
#include "platform/core/PrefsStore.h"
#include "platform/core/ScreenData.h"
#include "platform/core/Value.h"
#include "state/PersistentObject.h"
#include "state/PlayerPrefsManager.h"

namespace {
// The screen whose opening dips the menu music while the player picks a mode.
constexpr const char* GAME_SCREEN = "6-Game";
constexpr float START_FADE_TIME = 0.3f;
constexpr float CHANGE_FADE_TIME = 0.2f;
constexpr float DIP_FADE_TIME = 0.04f;
// A fade moves the volume by this much per fade-time second of game time.
constexpr float FADE_RATE = 0.1f;

// The volume change for this frame. A fade time is not the length of the fade: 0.3 gives 0.1 /
// 0.3, about 0.33 a second, so silence to full volume takes about 3 seconds, and 0.2 takes 2
// seconds. `fadeTime` must be above zero, which both fade routines check first.
float FadeStep(float fadeTime) {
    return kf::Time::DeltaTime() * FADE_RATE / fadeTime;
}
}  // namespace

void MusicManager::Created() {
    if (!KeepFirstCopy(*this)) {
        // The run already has its music: this copy takes no part, so the track goes on.
        duplicate = true;
        SetEnabled(false);
        return;
    }
    // Set only for the kept copy, so a duplicate on a later screen cannot take over the current
    // instance.
    item = this;
    FetchPlayer();
    Obj().GetEngine().AddScreenLoadedListener(*this,
                                              [this](const std::string& screen) { OnScreenLoaded(screen); });
}

void MusicManager::Start() {
    if (duplicate) return;
    FetchPlayer();
    kf::AudioPlayer* player = music.Get();
    // Music that already plays is left alone, so Start neither restarts the track nor begins a
    // second fade.
    if (!player || player->IsPlaying()) return;
    if (levelMusicChangeArray.empty()) return;
    player->clip = levelMusicChangeArray[MENU_TRACK];
    menuMusicPlaying = true;
    player->loop = true;
    StartRoutine(FadeIn(START_FADE_TIME));
}

void MusicManager::Configure(const kf::ComponentSettings& settings) {
    // Without the setting the built-in track list stays. A given list may be empty, which is why
    // Start checks before it indexes.
    if (settings.Has("levelMusicChangeArray"))
        levelMusicChangeArray = settings.StringList("levelMusicChangeArray");
}

void MusicManager::Describe(kf::JsonWriter& out) const {
    out.Set("levelMusicChangeArray", kf::Value(levelMusicChangeArray));
    out.Set("menuMusicPlaying", menuMusicPlaying);
    if (kf::AudioPlayer* player = music.Get()) {
        out.Set("clip", player->clip);
        out.Set("volume", player->Volume());
        out.Set("playing", player->IsPlaying());
    }
}

void MusicManager::ChangeMusic(int songNum) {
    kf::AudioPlayer* player = music.Get();
    // The valid range follows the configured list: with the two default tracks, 0 and 1 pass while
    // 2 is logged and leaves the current music untouched.
    if (songNum < 0 || static_cast<std::size_t>(songNum) >= levelMusicChangeArray.size()) {
        kf::Log::Error("No music track " + std::to_string(songNum));
        return;
    }
    if (!player) return;
    player->clip = levelMusicChangeArray[static_cast<std::size_t>(songNum)];
    player->loop = true;
    StartRoutine(FadeIn(CHANGE_FADE_TIME));
    // Any track other than GAME_TRACK counts as menu music.
    menuMusicPlaying = songNum != GAME_TRACK;
}

// Hands over to a static routine that holds a Ref by value. A member coroutine would keep a bare
// `this`, which could dangle if the manager went away between frames.
kf::Routine<> MusicManager::FadeIn(float fadeTime) {
    return RunFadeIn(this, fadeTime);
}

kf::Routine<> MusicManager::FadeOut(float fadeTime, float endVolume) {
    return RunFadeOut(this, fadeTime, endVolume);
}

void MusicManager::ChangeVolume(float volume) {
    if (kf::AudioPlayer* player = music.Get()) player->SetVolume(volume);
}

// The manager and its player are looked up again at every step: the routine may belong to
// another component (the game-over fade) and outlive either of them.
kf::Routine<> MusicManager::RunFadeIn(kf::Ref<MusicManager> self, float fadeTime) {
    MusicManager* manager = self.Get();
    kf::AudioPlayer* player = manager ? manager->music.Get() : nullptr;
    if (!player) co_return;
    // Read once, so a preference changed during the fade does not move its goal.
    const float target = StoredMusicVolume();
    player->SetVolume(0.0f);
    player->Play();
    // Written as a negated test so that NaN is caught along with zero and negative times; each
    // jumps straight to the target instead of reaching the division in FadeStep.
    if (!(fadeTime > 0.0f)) {
        player->SetVolume(target);
        co_return;
    }
    for (;;) {
        manager = self.Get();
        player = manager ? manager->music.Get() : nullptr;
        // The test comes before the step, so a stored volume of 0 ends the fade at once with the
        // track playing silently.
        if (!player || player->Volume() >= target) co_return;
        player->SetVolume(player->Volume() + FadeStep(fadeTime));
        co_await kf::NextFrame();
    }
}

kf::Routine<> MusicManager::RunFadeOut(kf::Ref<MusicManager> self, float fadeTime, float endVolume) {
    if (!(endVolume >= 0.0f)) co_return;
    for (;;) {
        MusicManager* manager = self.Get();
        kf::AudioPlayer* player = manager ? manager->music.Get() : nullptr;
        // Ends as well when the volume is already at or below the goal, so a fade-out does not
        // raise it.
        if (!player || !(player->Volume() > endVolume)) co_return;
        if (!(fadeTime > 0.0f)) {
            player->SetVolume(endVolume);
            co_return;
        }
        player->SetVolume(player->Volume() - FadeStep(fadeTime));
        co_await kf::NextFrame();
    }
}

float MusicManager::StoredMusicVolume() {
    float stored = kf::Engine::Current().Prefs().GetFloat(PlayerPrefsManager::MASTER_SOUND_KEY, 1.0f);
    // A damaged store must not leave a fade chasing a level the player can never reach.
    return std::isfinite(stored) ? std::clamp(stored, 0.0f, 1.0f) : 1.0f;
}

void MusicManager::FetchPlayer() {
    music = PlayerWithRole(Obj(), "music");
}

void MusicManager::OnScreenLoaded(const std::string& screen) {
    FetchPlayer();
    if (screen == GAME_SCREEN) LowerSound();
}

void MusicManager::LowerSound() {
    // The smaller value wins: a stored volume of 0.5 dips to 0.2, but 0.1 stays the goal, so the
    // dip does not make quiet music louder. From full volume, 0.1 / 0.04 is 2.5 a second, so
    // reaching 0.2 takes about 0.32 seconds.
    StartRoutine(FadeOut(DIP_FADE_TIME, std::min(StoredMusicVolume(), MENU_MIN)));
}
