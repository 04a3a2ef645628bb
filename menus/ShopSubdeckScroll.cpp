#include "menus/ShopSubdeckScroll.h"

#include "audio/SFXManager.h"
#include "menus/ShopSubdeck.h"
#include "navigation/LevelManager.h"
#include "navigation/Screens.h"
#include "net/APICalls.h"
#include "net/Loader.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/ui/Button.h"
#include "state/ResponseDetails.h"

void ShopSubdeckScroll::BindScreen() {
    if (!kf::BindButton(Obj().GetEngine().Find("Back Button", true), *this,
                        &ShopSubdeckScroll::ReloadSearchResults))
        kf::Log::Error("The catalogue deck screen has no \"Back Button\"");
}

void ShopSubdeckScroll::SetRecord(kf::Object& row, const SubdeckDetail& detail) {
    if (auto* record = row.GetComponent<ShopSubdeck>()) record->subdeckId = detail.id;
}

void ShopSubdeckScroll::ReloadSearchResults() {
    SFXManager::PlayClick();
    APICalls* api = APICalls::item.Get();
    if (!api) {
        kf::Log::Error("This screen has no request object");
        return;
    }
    if (!api->leaveWithoutAnswer.empty()) {
        // The server could not be reached: back to the results as they were, without asking.
        LevelManager::LoadLevel(api->leaveWithoutAnswer);
        return;
    }
    if (Loader* indicator = Loader::item.Get()) indicator->TurnOn();
    // The same request, in the same form, as the browse or search that first showed the results.
    const char* results = ResponseDetails::searchQuery ? Screens::SEARCH_RESULTS : Screens::SHOP_RESULTS;
    StartRoutine(api->SendGetRequest(
        api->CatalogueUrl(ResponseDetails::categoryQuery, ResponseDetails::searchQuery), APICalls::DECK_LIST,
        results, ResponseDetails::decksJSON.empty() ? Screens::MAIN_MENU : results));
}
