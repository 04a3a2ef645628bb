#pragma once
// The sound effects of the whole run, on one shared "effects" player: starting an effect cuts
// off the one playing. Each effect sounds at the chosen effects volume times a factor looked up
// by its clip name.
//
//     if (auto* sfx = SFXManager::item.Get()) SFXManager::PlaySound(sfx->correctSound);

#include <string>
#include <string_view>

#include "platform/core/AudioPlayer.h"
#include "platform/core/Component.h"
#include "platform/core/CurrentInstance.h"
#include "platform/core/Ref.h"

class SFXManager : public kf::Component {
  public:
    static constexpr float CORRECT_VOLUME = 0.7f;
    static constexpr float INCORRECT_VOLUME = 0.8f;
    static constexpr float GAME_OVER_VOLUME = 0.8f;
    static constexpr float MODE_SELECT_VOLUME = 0.6f;
    static constexpr float SNOW_VOLUME = 0.7f;
    static constexpr float LIGHTNING_VOLUME = 0.7f;
    static constexpr float WIND_VOLUME = 0.8f;
    static constexpr float BUTTON_VOLUME = 0.7f;
    static constexpr float MULTIPLIER_VOLUME = 0.8f;
    // Effects not in the table.
    static constexpr float OTHER_VOLUME = 0.7f;
    // A spoken word, over the effect that goes with it.
    static constexpr float SPEECH_VOLUME = 1.0f;

    static inline kf::CurrentInstance<SFXManager> item;

    kf::Ref<kf::AudioPlayer> SFX;  // the shared "effects" player on this object
    // Spoken words play on the object's "oneshot" player, over the effects.

    // The effects by clip name (the screen file may name others).
    std::string correctSound = "Correct1";
    std::string incorrectSound = "Incorrect";
    std::string gameOverSound = "GameOver";
    std::string modeSelectSound = "ModeSelect";
    std::string snowSound = "Snow";
    std::string lightningSound = "Electric";
    std::string windSound = "Wind";
    std::string btnClick = "ButtonClick";
    std::string multiplier2x = "2xMultiplier";
    std::string multiplier3x = "3xMultiplier";

    // The chosen effects volume, the base of every effect's loudness.
    float defaultVolume = 1.0f;

    void Created() override;
    void Start() override;
    // Plays the spoken words that have become ready.
    void Update() override;
    void Configure(const kf::ComponentSettings& settings) override;
    void Describe(kf::JsonWriter& out) const override;

    // Plays one effect on the shared player of the live manager; nothing when there is none.
    static void PlaySound(const std::string& clip);
    static void PlayClick();
    // Speaks `kana` when the player has speech on; the word sounds when its clip is ready, over
    // whatever effect plays, at the effects volume.
    static void SayWord(const std::string& kana);
    // Starts `clip` on the shared player `delay` seconds from now, at the volume the previous
    // effect left the player at (no loudness factor of its own).
    static void PlayDelayed(const std::string& clip, double delay);
    void ChangeSFXVolume(float volume);
    // The loudness factor of an effect, by its exact clip name.
    static float GetSFXVolume(std::string_view soundName);

  private:
    void FetchPlayer();
    // The current manager (set in `manager`) and its effects player, found on first use; null
    // when there is no manager or it has no such player.
    static kf::AudioPlayer* EffectsPlayer(SFXManager*& manager);
    void TakeStoredVolume();
    bool duplicate = false;
};
