/*
 * Plays the run's sound effects and spoken words on two separate players of one object. The static
 * calls find the current manager and its effects player, then start a clip, normally at the chosen
 * base volume times a factor for that clip. Speech takes a longer path: SayWord only places a
 * request, and Update plays the clips once they are ready. The base volume comes from the
 * preferences at creation and start, and ChangeSFXVolume replaces it while the game runs.
 */
#include "audio/SFXManager.h"

#include <array>
#include <utility>

#include "audio/PlayerWithRole.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/ScreenData.h"
#include "state/PersistentObject.h"
#include "state/PlayerPrefsManager.h"

namespace {
// Loudness by exact clip name; every other effect plays at OTHER_VOLUME.
constexpr std::array<std::pair<std::string_view, float>, 11> LOUDNESS{{
    {"Correct1", SFXManager::CORRECT_VOLUME},
    {"Correct2", SFXManager::CORRECT_VOLUME},
    {"Incorrect", SFXManager::INCORRECT_VOLUME},
    {"GameOver", SFXManager::GAME_OVER_VOLUME},
    {"ModeSelect", SFXManager::MODE_SELECT_VOLUME},
    {"Snow", SFXManager::SNOW_VOLUME},
    {"Electric", SFXManager::LIGHTNING_VOLUME},
    {"Wind", SFXManager::WIND_VOLUME},
    {"ButtonClick", SFXManager::BUTTON_VOLUME},
    {"2xMultiplier", SFXManager::MULTIPLIER_VOLUME},
    {"3xMultiplier", SFXManager::MULTIPLIER_VOLUME},
}};
}  // namespace

void SFXManager::Created() {
    if (!KeepFirstCopy(*this)) {
        duplicate = true;
        SetEnabled(false);
        return;
    }
    // Reached only by the first copy; a duplicate has already returned, so it cannot redirect the
    // static calls to itself.
    item = this;
    FetchPlayer();
    // Effects asked for before the first frame already play at the chosen volume.
    TakeStoredVolume();
}

void SFXManager::Start() {
    if (duplicate) return;
    item = this;
    FetchPlayer();
    TakeStoredVolume();
}

void SFXManager::TakeStoredVolume() {
    // The player holds the stored value within 0..1, so a damaged store cannot set a wrong level.
    if (kf::AudioPlayer* player = SFX.Get()) {
        player->SetVolume(PlayerPrefsManager::GetMasterSFXVolume());
        // Reads the level back from the player instead of keeping the raw preference, so the base
        // matches what the player accepted.
        defaultVolume = player->Volume();
    }
}

namespace {
// The effects a screen may rename, by setting name: read and shown from this one list.
struct SoundField {
    const char* name;
    // A pointer to member lets Configure and Describe share one loop. A new effect that screens
    // may rename needs its string member and one row in SOUND_FIELDS.
    std::string SFXManager::*member;
};
constexpr SoundField SOUND_FIELDS[] = {
    {"correctSound", &SFXManager::correctSound},   {"incorrectSound", &SFXManager::incorrectSound},
    {"gameOverSound", &SFXManager::gameOverSound}, {"modeSelectSound", &SFXManager::modeSelectSound},
    {"snowSound", &SFXManager::snowSound},         {"lightningSound", &SFXManager::lightningSound},
    {"windSound", &SFXManager::windSound},         {"btnClick", &SFXManager::btnClick},
    {"multiplier2x", &SFXManager::multiplier2x},   {"multiplier3x", &SFXManager::multiplier3x},
};
}  // namespace

// The current value is passed as the default, so a missing setting keeps the clip name. Loudness
// goes by clip name, not by field: if `incorrectSound` is given a name outside the table, its
// factor falls from 0.8 to 0.7.
void SFXManager::Configure(const kf::ComponentSettings& settings) {
    for (const SoundField& field : SOUND_FIELDS)
        this->*field.member = settings.String(field.name, this->*field.member);
}

void SFXManager::Describe(kf::JsonWriter& out) const {
    out.Set("defaultVolume", defaultVolume);
    for (const SoundField& field : SOUND_FIELDS)
        out.Set(field.name, this->*field.member);
}

void SFXManager::SayWord(const std::string& kana) {
    // The engine check comes before the preference is read and before Engine::Current is used, so
    // a call with no engine running simply does nothing.
    if (kana.empty() || !kf::Engine::HasCurrent() || !PlayerPrefsManager::GetSpeechEnabled()) return;
    if (kf::Speech* voice = kf::Engine::Current().GetSpeech()) voice->Request(kana);
}

void SFXManager::Update() {
    if (duplicate) return;
    kf::Engine& engine = Obj().GetEngine();
    kf::Speech* voice = engine.GetSpeech();
    kf::AudioBackend* audio = engine.Audio();
    if (!voice || !audio) return;
    std::vector<kf::Speech::Clip> ready = voice->TakeReady(*audio);
    if (ready.empty()) return;
    // The voice has a player of its own, so it sounds over the effect that goes with the word.
    kf::AudioPlayer* player = nullptr;
    // Takes the first player with the role "oneshot". There is no fallback to another role here,
    // unlike PlayerWithRole, so speech does not end up on the effects player.
    for (kf::AudioPlayer* p : Obj().GetComponents<kf::AudioPlayer>())
        if (p->Role() == "oneshot" && !player) player = p;
    if (!player) return;
    // The level is set once for all the clips of this frame, and from the base volume, so the
    // factor of the last effect does not carry over to speech.
    player->SetVolume(defaultVolume * SPEECH_VOLUME);
    for (const kf::Speech::Clip& c : ready)
        player->PlayOneShot(c.clip);
}

kf::AudioPlayer* SFXManager::EffectsPlayer(SFXManager*& manager) {
    manager = item.Get();
    if (!manager) return nullptr;
    // Looks for the player only when the reference is empty, so an effect asked for after the
    // player was lost, or before it was found, gets another try.
    if (!manager->SFX) manager->FetchPlayer();
    return manager->SFX.Get();
}

void SFXManager::PlaySound(const std::string& clip) {
    SFXManager* manager = nullptr;
    kf::AudioPlayer* player = EffectsPlayer(manager);
    if (!player) return;
    player->clip = clip;
    // Computed from the base each time rather than from the player's present level, so factors do
    // not pile up: with a base of 0.5, "Incorrect" plays at 0.5 * 0.8 = 0.4, and "ModeSelect"
    // after it at 0.3.
    player->SetVolume(manager->defaultVolume * GetSFXVolume(clip));
    player->Play();
}

void SFXManager::PlayDelayed(const std::string& clip, double delay) {
    SFXManager* manager = nullptr;
    kf::AudioPlayer* player = EffectsPlayer(manager);
    if (!player) return;
    // Replaces the clip at once, though the sound starts later, and leaves the volume as it is.
    player->clip = clip;
    player->PlayDelayed(delay);
}

void SFXManager::PlayClick() {
    if (SFXManager* manager = item.Get()) PlaySound(manager->btnClick);
}

void SFXManager::ChangeSFXVolume(float volume) {
    kf::AudioPlayer* player = SFX.Get();
    if (!player) return;
    // Sets the plain base without a clip factor, also on an effect that is sounding; the next
    // PlaySound applies its factor again.
    player->SetVolume(volume);
    defaultVolume = player->Volume();
}

float SFXManager::GetSFXVolume(std::string_view soundName) {
    // The match is exact and case-sensitive: "Incorrect" gives 0.8, while "incorrect" is not in
    // the table and gets OTHER_VOLUME, 0.7.
    for (const auto& [name, factor] : LOUDNESS)
        if (name == soundName) return factor;
    return OTHER_VOLUME;
}

void SFXManager::FetchPlayer() {
    SFX = PlayerWithRole(Obj(), "effects");
}
