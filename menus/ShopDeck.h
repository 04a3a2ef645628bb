#pragma once
// The record of one catalogue deck: a tap opens its subdecks on the catalogue deck screen.

#include "menus/DeckRecord.h"

class ShopDeck : public DeckRecord {
  protected:
    void Open(LevelManager& levels, const DeckDetail& deck) override;
};
