/*
 * Turns a subdeck row into its catalogue look by blanking the count and putting the check icon on
 * the row's button.
 */
#include "menus/ShopSubdeck.h"

#include "menus/RowParts.h"
#include "menus/WordCount.h"
#include "platform/core/Object.h"
#include "platform/core/ui/Button.h"

void ShopSubdeck::Start() {
    // The path must be set before SetButtonType, which passes it to the icon.
    CHECK_ICON = CHECK_ICON_PATH;
    SetButtonType();
}

void ShopSubdeck::SetButtonType() {
    if (kf::Label* count = row_parts::LabelIn<WordCount>(Obj())) count->SetText("");
    // Zero alpha hides the count's background, so no empty badge remains behind the blank text.
    if (kf::Image* back = row_parts::ImageIn<WordCount>(Obj())) back->color = {0, 0, 0, 0};
    auto* button = Obj().GetComponentInChildren<kf::Button>(true);
    kf::Image* icon = button ? button->Obj().GetComponentInChildren<kf::Image>(true) : nullptr;
    if (icon) icon->SetSprite(CHECK_ICON);
}

void ShopSubdeck::Describe(kf::JsonWriter& out) const {
    out.Set("subdeckId", subdeckId);
    out.Set("CHECK_ICON", CHECK_ICON);
}
