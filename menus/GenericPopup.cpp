#include "menus/GenericPopup.h"

#include "audio/SFXManager.h"
#include "ingame/OverlayController.h"
#include "menus/PopupParts.h"
#include "navigation/LevelManager.h"
#include "platform/core/Engine.h"

void GenericPopup::Created() {
    popup_parts::Bind(Obj(), "YesButton", *this, &GenericPopup::Yes);
    popup_parts::Bind(Obj(), "NoButton", *this, &GenericPopup::ClosePopup);
}

void GenericPopup::Yes() {
    // A study game shows what was missed before it is left; its review goes on to the library.
    if (OverlayController* overlays = OverlayController::item.Get();
        overlays && overlays->ReviewsOnLeaving()) {
        SFXManager::PlayClick();
        overlays->CreateReviewOverlay(true);
        kf::Destroy(&Obj());
        return;
    }
    // The library action plays its own click and restores the menu music.
    if (LevelManager* levels = LevelManager::levelManager.Get()) levels->LoadLibrary();
}

void GenericPopup::ClosePopup() {
    SFXManager::PlayClick();
    kf::Destroy(&Obj());
}
