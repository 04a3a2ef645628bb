#include "menus/ShopSubdeckScroll.h"

#include "audio/SFXManager.h"
#include "menus/ShopSubdeck.h"
#include "menus/SubdeckRows.h"
#include "navigation/Screens.h"
#include "net/APICalls.h"
#include "net/Loader.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/ui/Button.h"
#include "state/ResponseDetails.h"

void ShopSubdeckScroll::Configure(const kf::ComponentSettings& s) {
    rowTemplate = s.Template("rowTemplate");
}

void ShopSubdeckScroll::Start() {
    scrollContent = Obj().FindChild("Content");
    if (!kf::BindButton(Obj().GetEngine().Find("Back Button", true), *this,
                        &ShopSubdeckScroll::ReloadSearchResults))
        kf::Log::Error("The catalogue deck screen has no \"Back Button\"");
    subdecksList = GetSubdeckDetails();
    subdeck_rows::SizeContent(Obj(), scrollContent.Get(), subdecksList.size());
    DisplayDecks();
}

std::vector<SubdeckDetail> ShopSubdeckScroll::GetSubdeckDetails() {
    return subdeck_rows::Read();
}

void ShopSubdeckScroll::DisplayDecks() {
    subdeck_rows::Display(
        scrollContent.Get(), rowTemplate, subdecksList,
        [this](kf::Object& row, const SubdeckDetail& detail) { SetSubdeckDetails(row, detail); });
}

void ShopSubdeckScroll::SetSubdeckDetails(kf::Object& row, const SubdeckDetail& detail) {
    subdeck_rows::SetTitleAndCount(row, detail);
    if (auto* record = row.GetComponent<ShopSubdeck>()) record->subdeckId = detail.id;
}

void ShopSubdeckScroll::ReloadSearchResults() {
    SFXManager::PlayClick();
    if (Loader* indicator = Loader::item.Get()) indicator->TurnOn();
    APICalls* api = APICalls::item.Get();
    if (!api) {
        kf::Log::Error("This screen has no request object");
        if (Loader* indicator = Loader::item.Get()) indicator->TurnOff();
        return;
    }
    // The same request, in the same form, as the browse or search that first showed the results.
    const bool search = ResponseDetails::searchQuery.has_value();
    StartRoutine(
        api->SendGetRequest(api->CatalogueUrl(ResponseDetails::categoryQuery, ResponseDetails::searchQuery),
                            APICalls::DECK_LIST, search ? Screens::SEARCH_RESULTS : Screens::SHOP_RESULTS));
}

void ShopSubdeckScroll::Describe(kf::Value& out) const {
    out.Set("subdecksList", static_cast<int>(subdecksList.size()));
}
