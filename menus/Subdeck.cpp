/*
 * Turns a tap on a subdeck row into a request for its groups, and the answer into the overlay. The
 * row stores its id as the selected one, turns the loader on and starts the request; the callback
 * then passes the id to the current SubdeckLoader.
 */
#include "menus/Subdeck.h"

#include "audio/SFXManager.h"
#include "menus/SubdeckLoader.h"
#include "net/APICalls.h"
#include "net/Loader.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/ui/Button.h"
#include "state/ResponseDetails.h"

void Subdeck::Created() {
    if (!kf::BindButton(&Obj(), *this, &Subdeck::LoadSubdeckGroups))
        kf::Log::Error("Subdeck row without a button");
}

void Subdeck::LoadSubdeckGroups() {
    if (SFXManager* sfx = SFXManager::item.Get()) SFXManager::PlaySound(sfx->btnClick);
    ResponseDetails::selectedSubdeckID = subdeckId;
    APICalls* api = APICalls::item.Get();
    if (!api) {
        kf::Log::Error("This screen has no request object");
        return;
    }
    if (Loader* indicator = Loader::item.Get()) indicator->TurnOn();
    // The callback captures nothing of the row and looks the SubdeckLoader up when it runs, so it
    // does nothing if there is none by then.
    StartRoutine(api->GetSubdeckGroups(subdeckId, [](int id) {
        if (SubdeckLoader* loader = SubdeckLoader::item.Get()) {
            loader->ShowGroupsPopup(id);
            loader->HandleTutorialTip();
        }
    }));
}

void Subdeck::Describe(kf::JsonWriter& out) const {
    out.Set("subdeckId", subdeckId);
}
