/*
 * Shows the message and the stop button, and lets the button and Escape lead to the same
 * StopWaiting. Created copies the wait out of APICalls into the popup, and StopWaiting stops the
 * request through that copy after marking the popup for removal.
 */
#include "menus/WaitPopup.h"

#include "audio/SFXManager.h"
#include "menus/PopupParts.h"
#include "net/APICalls.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/JsonWriter.h"

void WaitPopup::Created() {
    if (const APICalls* api = APICalls::item.Get()) wait = api->waitToStop;
    popup_parts::SetText(Obj(), "Message", MESSAGE);
    button = popup_parts::ButtonOf(Obj(), "StopButton");
    if (kf::Button* b = button.Get()) {
        if (auto* label = b->Obj().GetComponentInChildren<kf::Label>(true)) label->SetText(BUTTON_TEXT);
        b->Bind(*this, &WaitPopup::StopWaiting);
    }
}

void WaitPopup::Update() {
    // Every other control waits for the answer; Escape is the way out.
    for (const auto& k : kf::Input::KeysThisFrame()) {
        if (k.text.empty() && k.key == kf::Key::Escape) {
            StopWaiting();
            return;
        }
    }
}

void WaitPopup::StopWaiting() {
    // A tap and Escape may both arrive before the popup is gone; the second one ends here, so the
    // click plays and the wait stops only once.
    if (Obj().Removing()) return;
    SFXManager::PlayClick();
    kf::Destroy(&Obj());
    if (wait) wait->Stop();
}

void WaitPopup::Describe(kf::JsonWriter& out) const {
    out.Set("button", static_cast<bool>(button));
    out.Set("waiting", wait && wait->Waiting());
}
