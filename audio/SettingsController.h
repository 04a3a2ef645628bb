#pragma once
// The settings overlay of a game: two sliders that set the music and effects volumes live, stored
// on the device whenever the overlay closes, the spoken-word toggle, and a badge for the mode of
// the running game.

#include <string>

#include "platform/core/Component.h"
#include "platform/core/CurrentInstance.h"
#include "platform/core/Ref.h"

namespace kf {
class Object;
class Slider;
}  // namespace kf
class MusicManager;

class SettingsController : public kf::Component {
  public:
    static constexpr const char* CHALLENGE_BADGE = "Sprites/_Buttons/challengeMode";
    static constexpr const char* STUDY_BADGE = "Sprites/_Buttons/studyMode";

    // The settings overlay now open.
    static kf::CurrentInstance<SettingsController> item;

    kf::Ref<kf::Slider> volumeSlider;
    kf::Ref<kf::Slider> sfxSlider;
    kf::Ref<MusicManager> musicManager;

    void Configure(const kf::ComponentSettings& settings) override;
    // Set up at once, so the sliders hold the stored values even if the overlay closes before
    // its first frame.
    void Created() override;
    void Update() override;
    void Describe(kf::JsonWriter& out) const override;

    void SaveSoundPrefs();
    // Turns the spoken words on or off; stored at once.
    void ToggleSpeech();
    void SetModeImage();

  private:
    void ShowSpeech();
    kf::Ref<kf::Object> speechButton;
    std::string volumeSliderName = "MusicSlider";
    std::string sfxSliderName = "EffectsSlider";
};
