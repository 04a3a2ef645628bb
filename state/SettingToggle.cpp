/*
 * Ties a button to one of two stored settings, chosen by key in Configure(). The object keeps no
 * on/off state of its own: Toggle() writes the opposite of what IsOn() reads from the store, and
 * Show() reads it again for the label.
 */
#include "state/SettingToggle.h"

#include "audio/SFXManager.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Look.h"
#include "platform/core/Object.h"
#include "platform/core/ScreenData.h"
#include "platform/core/Value.h"
#include "platform/core/ui/Button.h"
#include "platform/core/ui/Label.h"
#include "state/PlayerPrefsManager.h"

void SettingToggle::Configure(const kf::ComponentSettings& s) {
    setting = s.String("setting", setting);
    // IsOn() and Toggle() take every key but large_text for high contrast, so a misspelt one has
    // to be stopped here.
    if (setting != kf::Look::LARGE_TEXT_KEY && setting != kf::Look::HIGH_CONTRAST_KEY)
        s.Fail("setting must be large_text or high_contrast");
    caption = s.String("caption", caption);
}

void SettingToggle::Created() {
    kf::BindButton(&Obj(), *this, &SettingToggle::Toggle);
    Show();
}

bool SettingToggle::IsOn() const {
    return setting == kf::Look::LARGE_TEXT_KEY ? PlayerPrefsManager::GetLargeText()
                                               : PlayerPrefsManager::GetHighContrast();
}

void SettingToggle::Toggle() {
    SFXManager::PlayClick();
    if (setting == kf::Look::LARGE_TEXT_KEY)
        PlayerPrefsManager::SetLargeText(!IsOn());
    else
        PlayerPrefsManager::SetHighContrast(!IsOn());
    Show();
}

void SettingToggle::Show() {
    auto* label = Obj().GetComponentInChildren<kf::Label>(true);
    // A caption "Larger text" with the setting on reads "Larger text: On".
    if (label) label->SetText(caption + (IsOn() ? ": On" : ": Off"));
}

void SettingToggle::Describe(kf::JsonWriter& out) const {
    out.Set("setting", setting);
    out.Set("on", IsOn());
}
