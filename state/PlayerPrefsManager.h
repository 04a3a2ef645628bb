#pragma once
// The one typed door to the settings kept on the device between runs: login token, volumes,
// one-time tip flags, e-mail. Every setter's write is durable before it returns.

#include <string>

class PlayerPrefsManager {
  public:
    // Read directly by the music player and the game-over screen (1.0 when absent).
    static constexpr const char* MASTER_SOUND_KEY = "master_sound_volume";
    static constexpr const char* MASTER_SFX_KEY = "master_sfx_volume";

    static std::string GetAuthToken();
    static void SetAuthToken(const std::string& token);

    // Volumes are 0.0 to 1.0, both ends included; anything else (NaN too) is refused with a log
    // line and the old value stays.
    static float GetMasterSoundVolume();
    static void SetMasterSoundVolume(float volume);
    static float GetMasterSFXVolume();
    static void SetMasterSFXVolume(float volume);

    // Spoken words (on unless the player turned them off).
    static bool GetSpeechEnabled();
    static void SetSpeechEnabled(bool enabled);
    static constexpr const char* SPEECH_ENABLED_KEY = "speech_enabled";

    // Larger text and the high-contrast theme (both off unless the player turns them on). The
    // drawing reads them at every frame (kf::Look), so a change shows at once.
    static bool GetLargeText();
    static void SetLargeText(bool enabled);
    static bool GetHighContrast();
    static void SetHighContrast(bool enabled);

    static std::string GetPlayerEmail();
    static void SetPlayerEmail(const std::string& playerEmail);

    // Tip flags: 1 once the tip has been shown (callers pass 0 or 1).
    static int GetLibraryTip();
    static void SetLibraryTip(int tipShown);
    static int GetDeckTip();
    static void SetDeckTip(int tipShown);
    static int GetSubdeckTip();
    static void SetSubdeckTip(int tipShown);
    static int GetGroupTips();
    static void SetGroupTips(int tipShown);

    // A fresh install plays effects at full volume, as it does music.
    static constexpr float DEFAULT_SOUND_VOLUME = 1.0f;
    static constexpr float DEFAULT_SFX_VOLUME = 1.0f;

  private:
    static constexpr const char* AUTH_TOKEN = "auth_token";
    static constexpr const char* PLAYER_EMAIL = "player_email";
    static constexpr const char* LIBRARY_TIP = "library_tip";
    static constexpr const char* DECK_TIP = "deck_tip";
    static constexpr const char* SUBDECK_TIP = "subdeck_tip";
    static constexpr const char* GROUP_TIPS = "group_tips";
};
