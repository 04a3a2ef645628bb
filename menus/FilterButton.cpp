/*
 * Switches one category on or off with each tap and recolours its two images to match. The
 * category string is read from the element's own name, so renaming the element changes the
 * category.
 */
#include "menus/FilterButton.h"

#include "audio/SFXManager.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Object.h"
#include "platform/core/ui/Button.h"
#include "platform/core/ui/Image.h"

void FilterButton::Created() {
    categoryName = Obj().Name();
    filterBtn = Obj().GetComponent<kf::Button>();
    if (kf::Button* button = filterBtn.Get()) button->Bind(*this, &FilterButton::ToggleCategory);
    if (kf::Object* image = Obj().FindChild("btnImage")) btnImage = image->GetComponent<kf::Image>();
    if (kf::Object* icon = Obj().FindChild("Icon")) btnIcon = icon->GetComponent<kf::Image>();
}

void FilterButton::ToggleCategory() {
    SFXManager::PlayClick();
    // addCategory still holds the old state here, so true picks the "off" colours; flipping it
    // first would invert the look.
    if (kf::Image* image = btnImage.Get()) image->color = addCategory ? notSelected : selected;
    if (kf::Image* icon = btnIcon.Get()) icon->color = addCategory ? notSelectedIcon : selectedIcon;
    addCategory = !addCategory;
}

void FilterButton::Describe(kf::JsonWriter& out) const {
    out.Set("addCategory", addCategory);
    out.Set("categoryName", categoryName);
}
