/*
 * Builds an error box from the texts APICalls holds when the popup is created, then either closes
 * it or hands a kept word list back to APICalls. Created copies the texts, so a later change in
 * APICalls does not alter a box that is already open.
 */
#include "menus/ErrorPopup.h"

#include "menus/PopupParts.h"
#include "net/APICalls.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"

bool ErrorPopup::ShowsCodeLine(const std::string& code) {
    return !(code.empty() || code == "2000" || code == "2010" || code == "2020");
}

void ErrorPopup::Created() {
    // Without an APICalls the texts are empty and the button reads "Close".
    const APICalls* api = APICalls::item.Get();
    const std::string message = api ? api->errorMessage : std::string();
    const std::string code = api ? api->errorCode : std::string();
    const std::string buttonText = api ? api->btnText : std::string("Close");
    const std::string detail = api ? api->errorDetail : std::string();

    popup_parts::SetText(Obj(), "ErrorMessage", message);
    popup_parts::SetText(Obj(), "ErrorDetail", detail);
    // A code such as "4040" gives the line "Error Code: 4040" and keeps the divider; "2010" or an
    // empty code removes the divider.
    if (ShowsCodeLine(code)) {
        popup_parts::SetText(Obj(), "ErrorCode", "Error Code: " + code);
    } else if (kf::Object* divider = popup_parts::Find(Obj(), "Divider")) {
        kf::Destroy(divider);
    }
    button = popup_parts::ButtonOf(Obj(), "Button");
    if (kf::Button* b = button.Get()) {
        if (auto* label = b->Obj().GetComponentInChildren<kf::Label>(true)) label->SetText(buttonText);
        // Whatever its label says, it only closes the popup.
        b->Bind(*this, &ErrorPopup::Close);
    }

    kf::Object* offline = popup_parts::Find(Obj(), "OfflineButton");
    if (api) offlineWords = api->offlineWords;
    if (offlineWords.empty()) {
        if (offline) kf::Destroy(offline);
        return;
    }
    if (!offline) return;
    offline->SetActive(true);
    offlineButton = popup_parts::ButtonOf(Obj(), "OfflineButton");
    if (kf::Button* b = offlineButton.Get()) b->Bind(*this, &ErrorPopup::PlayOffline);
    // Side by side: the closing button on the left, the way on to the right.
    if (kf::Button* b = button.Get()) {
        // Only x is replaced, so the buttons end up at -215 and 215 and keep the height the
        // template gave them.
        kf::Vec3 at = b->Obj().LocalPosition();
        b->Obj().SetLocalPosition({-TWO_BUTTON_OFFSET, at.y, at.z});
        kf::Vec3 other = offline->LocalPosition();
        offline->SetLocalPosition({TWO_BUTTON_OFFSET, other.y, other.z});
    }
}

void ErrorPopup::PlayOffline() {
    // Moved into a local first, because Close destroys the object that owns offlineWords and the
    // words are still needed for the call after it.
    const std::string words = std::move(offlineWords);
    offlineWords.clear();
    Close();
    if (APICalls* api = APICalls::item.Get()) api->PlayOffline(words);
}

void ErrorPopup::Close() {
    kf::Destroy(&Obj());
}

void ErrorPopup::Describe(kf::JsonWriter& out) const {
    out.Set("button", static_cast<bool>(button));
    out.Set("offlineButton", static_cast<bool>(offlineButton));
}
