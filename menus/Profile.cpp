#include "menus/Profile.h"

#include <string>

#include "platform/core/Engine.h"
#include "platform/core/System.h"
#include "platform/core/ui/Label.h"
#include "state/ResponseDetails.h"

namespace {
void ShowIn(const char* path, std::string text) {
    kf::Object* part = kf::Engine::Current().Find(path, true);
    if (auto* label = part ? part->GetComponentInChildren<kf::Label>(true) : nullptr)
        label->SetText(std::move(text));
}
}  // namespace

void Profile::Created() {
    SetDeckCount();
    SetWordCount();
    SetVersion();
    // No answer carries a streak yet; a row of "0 Days" would tell the player something false.
    if (ResponseDetails::streak > 0) {
        SetStreakCount();
    } else if (kf::Object* row = Obj().GetEngine().Find("StatStreak", true)) {
        row->SetActive(false);
    }
}

void Profile::SetDeckCount() {
    ShowIn("StatDecks/Value", std::to_string(ResponseDetails::decks));
}

void Profile::SetWordCount() {
    ShowIn("StatWords/Value", std::to_string(ResponseDetails::words));
}

void Profile::SetStreakCount() {
    ShowIn("StatStreak/Value", std::to_string(ResponseDetails::streak) + " Days");
}

void Profile::SetVersion() {
    ShowIn("Version", "Version: " + kf::System::AppVersion());
}
