#include "menus/OfflineNotice.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "state/ResponseDetails.h"

void OfflineNotice::Configure(const kf::ComponentSettings& s) {
    replaces = s.String("replaces", "");
}

void OfflineNotice::Start() {
    if (!Obj().FindChild("Banner")) kf::Log::Error("Offline notice '" + Obj().Name() + "' has no \"Banner\"");
    Show();
}

void OfflineNotice::Update() {
    Show();
}

void OfflineNotice::Show() {
    kf::Object* banner = Obj().FindChild("Banner");
    if (banner && banner->ActiveSelf() != ResponseDetails::offline)
        banner->SetActive(ResponseDetails::offline);
    kf::Object* parent = Obj().Parent();
    kf::Object* replaced = parent && !replaces.empty() ? parent->FindChild(replaces) : nullptr;
    if (replaced && replaced->ActiveSelf() == ResponseDetails::offline)
        replaced->SetActive(!ResponseDetails::offline);
}
