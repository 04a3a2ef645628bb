/*
 * Shows a due count in two steps. Created puts up the kept number at once, and Start asks the
 * server for a fresh one, which replaces it through the same Show. A tap turns the loader on and
 * starts the review request.
 */
#include "menus/ReviewDue.h"

#include "audio/SFXManager.h"
#include "net/APICalls.h"
#include "net/Loader.h"
#include "net/ReviewRequests.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Object.h"
#include "platform/core/PrefsStore.h"
#include "platform/core/ui/Button.h"
#include "platform/core/ui/Label.h"
#include "state/ResponseDetails.h"

void ReviewDue::Created() {
    kf::BindButton(&Obj(), *this, &ReviewDue::StartReview);
    const auto& prefs = Obj().GetEngine().Prefs();
    // Without a kept count the default of -1 reaches Show, which then leaves the number out.
    Show(prefs.GetInt(ReviewRequests::KEPT_DUE_KEY, -1), false);
}

void ReviewDue::Start() {
    APICalls* api = APICalls::item.Get();
    // Offline the kept count stands: the menu's other requests find out when the server is back.
    if (!api || ResponseDetails::offline) return;
    StartRoutine(api->GetReviewCounts([this](const ReviewCounts& counts) { Show(counts.due, true); }));
}

void ReviewDue::Show(int count, bool answered) {
    // Both fields are set before the label lookup, so Describe reports them even for a control
    // without a label. A count of 0 still reads "Review due: 0".
    due = count;
    fromServer = answered;
    auto* label = Obj().GetComponentInChildren<kf::Label>(true);
    if (!label) return;
    label->SetText(count < 0 ? std::string("Review due") : "Review due: " + std::to_string(count));
}

void ReviewDue::StartReview() {
    APICalls* api = APICalls::item.Get();
    if (!api) return;
    SFXManager::PlayClick();
    if (Loader* loader = api->loader.Get()) loader->TurnOn();
    StartRoutine(api->StartReview());
}

void ReviewDue::Describe(kf::JsonWriter& out) const {
    out.Set("due", due);
    out.Set("fromServer", fromServer);
}
