/*
 * Connects the settings overlay's sliders and speech button to the sound managers and the stored
 * preferences. Created finds the controls by name and sets them from the stored values; from then
 * on Update copies the slider positions to the managers every frame. Slider volumes are written to
 * the preferences only by SaveSoundPrefs, whereas the speech switch is stored as soon as it is
 * pressed.
 */
#include "audio/SettingsController.h"

#include "audio/MusicManager.h"
#include "audio/SFXManager.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Object.h"
#include "platform/core/ScreenData.h"
#include "platform/core/Value.h"
#include "platform/core/ui/Button.h"
#include "platform/core/ui/Image.h"
#include "platform/core/ui/Label.h"
#include "platform/core/ui/Slider.h"
#include "playfield/AI.h"
#include "state/PlayerPrefsManager.h"

kf::CurrentInstance<SettingsController> SettingsController::item;

namespace {

// A descendant of `root` by name, at any depth, depth first.
kf::Object* Descendant(const kf::Object& root, const std::string& name) {
    // A child is tested before its own subtree, and that subtree before the next sibling. With
    // duplicate names the first in this order wins, and the root itself is not tested.
    for (kf::Object* child : root.Children()) {
        if (child->Name() == name) return child;
        if (kf::Object* found = Descendant(*child, name)) return found;
    }
    return nullptr;
}

kf::Slider* SliderNamed(const kf::Object& root, const std::string& name) {
    kf::Object* o = Descendant(root, name);
    // Only the first object with the name is considered; if it has no slider the result is null,
    // and the search does not go on to a namesake.
    return o ? o->GetComponent<kf::Slider>() : nullptr;
}

}  // namespace

void SettingsController::Configure(const kf::ComponentSettings& s) {
    volumeSliderName = s.String("volumeSlider", volumeSliderName);
    sfxSliderName = s.String("sfxSlider", sfxSliderName);
}

void SettingsController::Created() {
    item = this;
    // Taken once, unlike the effects manager, which Update looks up each frame.
    musicManager = MusicManager::item;
    volumeSlider = SliderNamed(Obj(), volumeSliderName);
    sfxSlider = SliderNamed(Obj(), sfxSliderName);
    // The slider is set without its change notification, since showing the stored value is not a
    // change made by the player. A missing slider is skipped here and wherever else it is used.
    if (kf::Slider* slider = volumeSlider.Get())
        slider->SetValueWithoutNotify(PlayerPrefsManager::GetMasterSoundVolume());
    if (kf::Slider* slider = sfxSlider.Get())
        slider->SetValueWithoutNotify(PlayerPrefsManager::GetMasterSFXVolume());
    SetModeImage();
    speechButton = Obj().FindChild("Speech Button");
    kf::BindButton(speechButton.Get(), *this, &SettingsController::ToggleSpeech);
    ShowSpeech();
}

void SettingsController::ToggleSpeech() {
    SFXManager::PlayClick();
    // Stored before ShowSpeech runs, because the label is built from the preference and would
    // otherwise show the old state.
    PlayerPrefsManager::SetSpeechEnabled(!PlayerPrefsManager::GetSpeechEnabled());
    ShowSpeech();
}

void SettingsController::ShowSpeech() {
    kf::Object* button = speechButton.Get();
    auto* label = button ? button->GetComponentInChildren<kf::Label>(true) : nullptr;
    if (label) label->SetText(PlayerPrefsManager::GetSpeechEnabled() ? "Speech: On" : "Speech: Off");
}

void SettingsController::Update() {
    MusicManager* music = musicManager.Get();
    // Without a music manager the method stops here, so the effects slider has no effect either.
    if (!music) return;
    // The sliders rule both volumes while the overlay is open, over any fade.
    if (kf::Slider* slider = volumeSlider.Get()) music->ChangeVolume(slider->Value01());
    if (kf::Slider* slider = sfxSlider.Get())
        if (SFXManager* sfx = SFXManager::item.Get()) sfx->ChangeSFXVolume(slider->Value01());
}

// Until this runs, slider changes live only in the players. Fade-ins aim at the stored music
// volume, so an unsaved slider position would not be their goal.
void SettingsController::SaveSoundPrefs() {
    if (kf::Slider* slider = volumeSlider.Get()) PlayerPrefsManager::SetMasterSoundVolume(slider->Value01());
    if (kf::Slider* slider = sfxSlider.Get()) PlayerPrefsManager::SetMasterSFXVolume(slider->Value01());
}

void SettingsController::SetModeImage() {
    kf::Object* badge = Descendant(Obj(), "ModeImage");
    kf::Image* image = badge ? badge->GetComponentInChildren<kf::Image>(true) : nullptr;
    if (!image) return;
    // The badge is chosen when the component is created, so a later change of mode shows only
    // after another call. With no current game the study badge is used.
    AI* game = AI::ai.Get();
    image->SetSprite(game && game->challengeMode ? CHALLENGE_BADGE : STUDY_BADGE);
}

void SettingsController::Describe(kf::JsonWriter& out) const {
    const kf::Slider* music = volumeSlider.Get();
    const kf::Slider* effects = sfxSlider.Get();
    // A missing slider is written as an empty value, which keeps it distinct from a slider
    // standing at 0.
    out.Set("volumeSlider", music ? kf::Value(music->Value01()) : kf::Value());
    out.Set("sfxSlider", effects ? kf::Value(effects->Value01()) : kf::Value());
    out.Set("musicManager", static_cast<bool>(musicManager));
}
