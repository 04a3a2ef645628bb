#pragma once
// The looping music of the whole run: one track at a time (0 menu, 1 game), with fades stepped
// in game time, so they stand still while the game is paused.
//
// Fades are routines the caller runs on a component of its own:
//     ai->StartRoutine(MusicManager::item->FadeOut(0.02f, 0.0f));

#include <string>
#include <vector>

#include "platform/core/AudioPlayer.h"
#include "platform/core/Component.h"
#include "platform/core/CurrentInstance.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

class MusicManager : public kf::Component {
  public:
    // The highest level of the menu music while the game screen waits for a mode.
    static constexpr float MENU_MIN = 0.2f;
    static constexpr int MENU_TRACK = 0;
    static constexpr int GAME_TRACK = 1;

    static inline kf::CurrentInstance<MusicManager> item;

    std::vector<std::string> levelMusicChangeArray{"MenuMusic", "GameMusic"};
    kf::Ref<kf::AudioPlayer> music;  // the "music" player on this object
    bool menuMusicPlaying = false;

    void Created() override;
    void Start() override;
    void Configure(const kf::ComponentSettings& settings) override;
    void Describe(kf::JsonWriter& out) const override;

    // Switches to track `songNum` and fades it in from silence.
    void ChangeMusic(int songNum);
    // From silence up to the stored music volume.
    kf::Routine<> FadeIn(float fadeTime);
    // Down to `endVolume`; a negative (or NaN) end does nothing.
    kf::Routine<> FadeOut(float fadeTime, float endVolume);
    void ChangeVolume(float volume);

  private:
    static kf::Routine<> RunFadeIn(kf::Ref<MusicManager> self, float fadeTime);
    static kf::Routine<> RunFadeOut(kf::Ref<MusicManager> self, float fadeTime, float endVolume);
    static float StoredMusicVolume();
    void FetchPlayer();
    void OnScreenLoaded(const std::string& screen);
    // The dip of the menu music when the game screen opens.
    void LowerSound();

    bool duplicate = false;
};
