/*
 * Turns the action name in a button's settings into a call on the screen's navigation object.
 * Configure checks the name against a table and stores its argument, Created hooks Run to the
 * button, and Run compares the stored name again to pick the method. The table and Run's chain
 * must stay in step: a name only in the table loads but calls nothing when pressed, and one only
 * in the chain is refused at load.
 */
#include "navigation/MenuButton.h"

#include <array>
#include <string_view>

#include "audio/SFXManager.h"
#include "navigation/LevelManager.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/ScreenData.h"
#include "platform/core/ui/Button.h"

namespace {

struct ActionArgument {
    std::string_view action;
    const char* setting;  // the setting holding its argument, or null
};

// The size is written out, so a new row needs it raised. Raised too far, it leaves rows with an
// empty name, which an empty action would match.
constexpr std::array<ActionArgument, 15> ACTIONS{{
    {"LoadLevel", "screen"},
    {"Login", nullptr},
    {"Logout", nullptr},
    {"CreateAccount", nullptr},
    {"ForgotPassword", nullptr},
    {"LoadProfile", nullptr},
    {"LoadLibrary", nullptr},
    {"BackToLibrary", nullptr},
    {"LoadCategoryResults", "query"},
    {"LoadSearchResults", nullptr},
    {"StartGame", nullptr},
    {"PlayRandom", nullptr},
    {"LeaveModeChoice", nullptr},
    {"PlayClickSound", nullptr},
    {"OpenBrowser", "urlSetting"},
}};

}  // namespace

void MenuButton::Configure(const kf::ComponentSettings& s) {
    action = s.String("action");
    const ActionArgument* known = nullptr;
    for (const auto& a : ACTIONS)
        if (a.action == action) known = &a;
    // The lines below dereference known, so they rely on Fail not returning.
    if (!known) s.Fail("unknown action '" + action + "'");
    if (known->setting) {
        if (!s.Has(known->setting)) s.Fail("action '" + action + "' needs '" + known->setting + "'");
        argument = s.String(known->setting);
    }
    // StartGame's argument is a bool, which the table's text settings cannot hold, so its row has
    // null and it is read here.
    if (action == "StartGame") {
        if (!s.Has("challenge")) s.Fail("action 'StartGame' needs 'challenge'");
        challenge = s.Bool("challenge");
    }
    click = s.Bool("click", click);
}

void MenuButton::Created() {
    auto* button = Obj().GetComponentInChildren<kf::Button>(true);
    if (!button) {
        kf::Log::Error("MenuButton '" + Obj().Name() + "' has no button");
        return;
    }
    button->Bind(*this, &MenuButton::Run);
}

void MenuButton::Run() {
    // Looked up at each press instead of being kept. Without one even LoadLevel, which is static,
    // is skipped.
    LevelManager* levels = LevelManager::levelManager.Get();
    if (!levels) {
        kf::Log::Error("No navigation object for the button '" + Obj().Name() + "'");
        return;
    }
    if (click) SFXManager::PlayClick();
    // Each action is the last thing done here: a screen change may remove this button.
    if (action == "LoadLevel") {
        LevelManager::LoadLevel(argument);
    } else if (action == "Login") {
        levels->Login();
    } else if (action == "Logout") {
        levels->Logout();
    } else if (action == "CreateAccount") {
        levels->CreateAccount();
    } else if (action == "ForgotPassword") {
        levels->ForgotPassword();
    } else if (action == "LoadProfile") {
        levels->LoadProfile();
    } else if (action == "LoadLibrary") {
        levels->LoadLibrary();
    } else if (action == "BackToLibrary") {
        levels->BackToLibrary();
    } else if (action == "LoadCategoryResults") {
        levels->LoadCategoryResults(argument);
    } else if (action == "LoadSearchResults") {
        levels->LoadSearchResults();
    } else if (action == "StartGame") {
        levels->StartGame(challenge);
    } else if (action == "PlayRandom") {
        levels->PlayRandom();
    } else if (action == "LeaveModeChoice") {
        levels->LeaveModeChoice();
    } else if (action == "PlayClickSound") {
        levels->PlayClickSound();
    } else if (action == "OpenBrowser") {
        // The argument is the name of a build setting, such as "terms_url", and is looked up only
        // at the press.
        levels->OpenBrowser(kf::BuildSettings::Get(argument));
    }
}

void MenuButton::Describe(kf::JsonWriter& out) const {
    out.Set("action", action);
    out.Set("argument", argument);
    // For other actions challenge just keeps its default, so it is left out.
    if (action == "StartGame") out.Set("challenge", challenge);
}
