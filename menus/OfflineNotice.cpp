/*
 * Keeps a banner and an optional sibling in opposite visibility by comparing both with
 * ResponseDetails::offline in Start and on every Update.
 */
#include "menus/OfflineNotice.h"

#include "platform/core/Log.h"
#include "state/ResponseDetails.h"

void OfflineNotice::Configure(const kf::ComponentSettings& s) {
    replaces = s.String("replaces", "");
}

void OfflineNotice::Start() {
    banner = Obj().FindChild("Banner");
    if (!banner) kf::Log::Error("Offline notice '" + Obj().Name() + "' has no \"Banner\"");
    kf::Object* parent = Obj().Parent();
    replaced = parent && !replaces.empty() ? parent->FindChild(replaces) : nullptr;
    Show();
}

void OfflineNotice::Update() {
    Show();
}

void OfflineNotice::Show() {
    const bool offline = ResponseDetails::offline;
    kf::Object* shown = banner.Get();
    if (shown && shown->ActiveSelf() != offline) shown->SetActive(offline);
    kf::Object* title = replaced.Get();
    // The title is out of step when its active state equals offline: both true would show it
    // together with the banner, both false would show neither.
    if (title && title->ActiveSelf() == offline) title->SetActive(!offline);
}
