#include "menus/ErrorPopup.h"

#include "menus/PopupParts.h"
#include "net/APICalls.h"
#include "platform/core/Engine.h"

bool ErrorPopup::ShowsCodeLine(const std::string& code) {
    return !(code.empty() || code == "2000" || code == "2010" || code == "2020");
}

void ErrorPopup::Created() {
    const APICalls* api = APICalls::item.Get();
    const std::string message = api ? api->errorMessage : std::string();
    const std::string code = api ? api->errorCode : std::string();
    const std::string buttonText = api ? api->btnText : std::string("Close");

    popup_parts::SetText(Obj(), "ErrorMessage", message);
    if (ShowsCodeLine(code)) {
        popup_parts::SetText(Obj(), "ErrorCode", "Error Code: " + code);
    } else if (kf::Object* divider = popup_parts::Find(Obj(), "Divider")) {
        kf::Destroy(divider);
    }
    // The button is the popup's only one: the first inside it.
    button = Obj().GetComponentInChildren<kf::Button>(true);
    if (kf::Button* b = button.Get()) {
        if (auto* label = b->Obj().GetComponentInChildren<kf::Label>(true)) label->SetText(buttonText);
        // Whatever its label says, it only closes the popup.
        b->Bind(*this, &ErrorPopup::Close);
    }
}

void ErrorPopup::Close() {
    kf::Destroy(&Obj());
}

void ErrorPopup::Describe(kf::Value& out) const {
    out.Set("button", static_cast<bool>(button));
}
