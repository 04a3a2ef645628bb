#include "menus/ShopSubdeck.h"

#include "menus/AddToLibrary.h"
#include "menus/RowParts.h"
#include "menus/WordCount.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Object.h"
#include "platform/core/ui/Button.h"

void ShopSubdeck::Start() {
    CHECK_ICON = CHECK_ICON_PATH;
    SetButtonType();
    // The library check may have answered before this row's first frame.
    const AddToLibrary* control = Obj().GetEngine().FindComponent<AddToLibrary>(true);
    ShowInLibrary(control && control->state == AddToLibrary::State::InLibrary);
}

void ShopSubdeck::SetButtonType() {
    if (kf::Label* count = row_parts::LabelIn<WordCount>(Obj())) count->SetText("");
    // Zero alpha hides the count's background, so no empty badge remains behind the blank text.
    if (kf::Image* back = row_parts::ImageIn<WordCount>(Obj())) back->color = {0, 0, 0, 0};
    auto* button = Obj().GetComponentInChildren<kf::Button>(true);
    kf::Image* icon = button ? button->Obj().GetComponentInChildren<kf::Image>(true) : nullptr;
    if (icon) icon->SetSprite(CHECK_ICON);
}

void ShopSubdeck::ShowInLibrary(bool held) {
    inLibrary = held;
    // A check means "in your library": before the deck is added there is nothing to mark.
    if (auto* button = Obj().GetComponentInChildren<kf::Button>(true)) button->Obj().SetActive(held);
}

void ShopSubdeck::Describe(kf::JsonWriter& out) const {
    out.Set("subdeckId", subdeckId);
    out.Set("CHECK_ICON", CHECK_ICON);
    out.Set("inLibrary", inLibrary);
}
