/*
 * Maps each typed setting to a key in the current engine's preference store, supplying a default
 * when the key is absent. The class holds no values itself: each getter reads the store and each
 * accepted setter writes to it, so callers see one shared state. An engine must therefore be
 * current before any of these calls.
 */
#include "state/PlayerPrefsManager.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Look.h"
#include "platform/core/PrefsStore.h"

namespace {
// Looked up on each call, so no reference outlives the engine it came from.
kf::PrefsStore& Store() {
    return kf::Engine::Current().Prefs();
}

// NaN fails both comparisons, so it is refused too.
bool InVolumeRange(float volume) {
    return volume >= 0.0f && volume <= 1.0f;
}
}  // namespace

std::string PlayerPrefsManager::GetAuthToken() {
    return Store().GetString(AUTH_TOKEN, "");
}
void PlayerPrefsManager::SetAuthToken(const std::string& token) {
    Store().SetString(AUTH_TOKEN, token);
}

float PlayerPrefsManager::GetMasterSoundVolume() {
    return Store().GetFloat(MASTER_SOUND_KEY, DEFAULT_SOUND_VOLUME);
}
void PlayerPrefsManager::SetMasterSoundVolume(float volume) {
    if (!InVolumeRange(volume)) {
        // Refused rather than clamped: 1.5 leaves a stored 0.8 as it was.
        kf::Log::Error("Volume value out of bounds");
        return;
    }
    Store().SetFloat(MASTER_SOUND_KEY, volume);
}

float PlayerPrefsManager::GetMasterSFXVolume() {
    return Store().GetFloat(MASTER_SFX_KEY, DEFAULT_SFX_VOLUME);
}
void PlayerPrefsManager::SetMasterSFXVolume(float volume) {
    if (!InVolumeRange(volume)) {
        kf::Log::Error("SFX volume value out of bounds");
        return;
    }
    Store().SetFloat(MASTER_SFX_KEY, volume);
}

std::string PlayerPrefsManager::GetPlayerEmail() {
    return Store().GetString(PLAYER_EMAIL, "");
}
void PlayerPrefsManager::SetPlayerEmail(const std::string& playerEmail) {
    Store().SetString(PLAYER_EMAIL, playerEmail);
}

// The tip getters return 0 until a flag is written, which callers read as not shown yet.
int PlayerPrefsManager::GetLibraryTip() {
    return Store().GetInt(LIBRARY_TIP, 0);
}
void PlayerPrefsManager::SetLibraryTip(int tipShown) {
    Store().SetInt(LIBRARY_TIP, tipShown);
}
int PlayerPrefsManager::GetDeckTip() {
    return Store().GetInt(DECK_TIP, 0);
}
void PlayerPrefsManager::SetDeckTip(int tipShown) {
    Store().SetInt(DECK_TIP, tipShown);
}
int PlayerPrefsManager::GetSubdeckTip() {
    return Store().GetInt(SUBDECK_TIP, 0);
}
void PlayerPrefsManager::SetSubdeckTip(int tipShown) {
    Store().SetInt(SUBDECK_TIP, tipShown);
}
int PlayerPrefsManager::GetGroupTips() {
    return Store().GetInt(GROUP_TIPS, 0);
}
void PlayerPrefsManager::SetGroupTips(int tipShown) {
    Store().SetInt(GROUP_TIPS, tipShown);
}

bool PlayerPrefsManager::GetSpeechEnabled() {
    // Stored as an integer; the default of 1 keeps speech on until a 0 is written, and any
    // non-zero value counts as on.
    return Store().GetInt(SPEECH_ENABLED_KEY, 1) != 0;
}
void PlayerPrefsManager::SetSpeechEnabled(bool enabled) {
    Store().SetInt(SPEECH_ENABLED_KEY, enabled ? 1 : 0);
}

bool PlayerPrefsManager::GetLargeText() {
    // The key belongs to kf::Look, so the drawing and this setting share one entry; a key of its
    // own here would leave the drawing unchanged.
    return Store().GetInt(kf::Look::LARGE_TEXT_KEY, 0) != 0;
}
void PlayerPrefsManager::SetLargeText(bool enabled) {
    Store().SetInt(kf::Look::LARGE_TEXT_KEY, enabled ? 1 : 0);
}
bool PlayerPrefsManager::GetHighContrast() {
    return Store().GetInt(kf::Look::HIGH_CONTRAST_KEY, 0) != 0;
}
void PlayerPrefsManager::SetHighContrast(bool enabled) {
    Store().SetInt(kf::Look::HIGH_CONTRAST_KEY, enabled ? 1 : 0);
}
