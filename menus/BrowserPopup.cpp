#include "menus/BrowserPopup.h"

#include "audio/SFXManager.h"
#include "menus/PopupParts.h"
#include "net/Loader.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/System.h"

std::string BrowserPopup::MessageFor(const std::string& pageName) {
    return "Are you sure you want to leave the game to view the\n" + pageName + " ?";
}

void BrowserPopup::Created() {
    popup_parts::Bind(Obj(), "YesButton", *this, &BrowserPopup::OpenBrowser);
    popup_parts::Bind(Obj(), "NoButton", *this, &BrowserPopup::ClosePopup);
}

void BrowserPopup::Start() {
    // The page is known only once the maker has set it, after the copy was made.
    popup_parts::SetText(Obj(), "Message", MessageFor(pageName));
}

void BrowserPopup::OpenBrowser() {
    SFXManager::PlayClick();
    // A refused address or a browser that does not start is logged; the popup closes either way.
    kf::System::OpenUrl(browserUrl);
    ClosePopup();
}

void BrowserPopup::ClosePopup() {
    SFXManager::PlayClick();
    Loader::ClickableButtons(true);
    kf::Destroy(&Obj());
}

void BrowserPopup::Describe(kf::JsonWriter& out) const {
    out.Set("browserUrl", browserUrl);
    out.Set("pageName", pageName);
}
