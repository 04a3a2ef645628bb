#pragma once
// How the player wants text shown: larger, and in a high-contrast theme. Both are stored
// settings; the drawing reads them at every frame, so a change shows on the next one.

namespace kf {

class PrefsStore;

struct Look {
    // Stored as 0 (off, the default) or 1.
    static constexpr const char* LARGE_TEXT_KEY = "large_text";
    static constexpr const char* HIGH_CONTRAST_KEY = "high_contrast";
    // Larger text draws at this many times its font size, where its rect has the room.
    static constexpr float LARGE_TEXT_SCALE = 1.25f;

    bool largeText = false;
    bool highContrast = false;

    float TextScale() const { return largeText ? LARGE_TEXT_SCALE : 1.0f; }
    static Look FromPrefs(const PrefsStore& prefs);
};

}  // namespace kf
