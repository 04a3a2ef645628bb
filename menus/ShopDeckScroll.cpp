/*
 * Reuses the base list's reading and layout, but fills ShopDeck records; the base version would
 * look for a Deck instead.
 */
#include "menus/ShopDeckScroll.h"

#include "menus/ShopDeck.h"
#include "platform/core/Object.h"

std::vector<DeckDetail> ShopDeckScroll::GetDeckDetails() {
    return DeckScroll::GetDeckDetails();
}

void ShopDeckScroll::SetDeckDetails(kf::Object& row, const DeckDetail& detail) {
    SetSharedDetails(row, detail);
    if (auto* record = row.GetComponent<ShopDeck>()) record->Fill(detail);
}
