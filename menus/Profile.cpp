/*
 * Writes the profile numbers into labels inside named parts of the screen. Created fills in the
 * deck count, word count and version at once from ResponseDetails and the system, so the profile
 * answer must be stored before the screen is made. Start hides the two review rows and asks for
 * the review counts; the callback passes them to SetReviewCounts, which fills the rows and then
 * shows them.
 */
#include "menus/Profile.h"

#include <string>

#include "net/APICalls.h"
#include "net/ReviewRequests.h"
#include "platform/core/Engine.h"
#include "platform/core/System.h"
#include "platform/core/ui/Label.h"
#include "state/ResponseDetails.h"

namespace {
// Skips a null part and a part without a label, so callers can pass the result of a lookup
// unchecked.
void ShowIn(kf::Object* part, std::string text) {
    if (auto* label = part ? part->GetComponentInChildren<kf::Label>(true) : nullptr)
        label->SetText(std::move(text));
}
}  // namespace

void Profile::Configure(const kf::ComponentSettings& s) {
    deckCount = s.Require<kf::Object>("StatDecks/Value");
    wordCount = s.Require<kf::Object>("StatWords/Value");
    version = s.Require<kf::Object>("Version");
}

void Profile::Created() {
    SetDeckCount();
    SetWordCount();
    SetVersion();
    // A server that keeps no streak says nothing of it; a row of "0 Days" would then be false.
    if (ResponseDetails::streak >= 0) {
        SetStreakCount();
    } else if (kf::Object* row = Obj().GetEngine().Find("StatStreak", true)) {
        row->SetActive(false);
    }
}

void Profile::Start() {
    for (const char* row : {"StatLearned", "StatDue"})
        if (kf::Object* o = Obj().GetEngine().Find(row, true)) o->SetActive(false);
    if (APICalls* api = APICalls::item.Get())
        StartRoutine(api->GetReviewCounts([this](const ReviewCounts& counts) { SetReviewCounts(counts); }));
}

void Profile::SetReviewCounts(const ReviewCounts& counts) {
    kf::Engine& engine = Obj().GetEngine();
    ShowIn(engine.Find("StatLearned/Value", true),
           std::to_string(counts.learned) + " of " + std::to_string(counts.seen));
    ShowIn(engine.Find("StatDue/Value", true), std::to_string(counts.due));
    // Shown last, once both labels hold their numbers.
    for (const char* row : {"StatLearned", "StatDue"})
        if (kf::Object* o = engine.Find(row, true)) o->SetActive(true);
}

void Profile::SetDeckCount() {
    ShowIn(deckCount.Get(), std::to_string(ResponseDetails::decks));
}

void Profile::SetWordCount() {
    ShowIn(wordCount.Get(), std::to_string(ResponseDetails::words));
}

void Profile::SetStreakCount() {
    const int days = ResponseDetails::streak;
    // Only 1 takes the singular: 1 gives "1 Day", while 0 and 2 give "0 Days" and "2 Days".
    ShowIn(Obj().GetEngine().Find("StatStreak/Value", true),
           std::to_string(days) + (days == 1 ? " Day" : " Days"));
}

void Profile::SetVersion() {
    ShowIn(version.Get(), "Version: " + kf::System::AppVersion());
}
