#pragma once
// The record of one library deck: a tap opens its subdecks on the library deck screen.

#include "menus/DeckRecord.h"

class Deck : public DeckRecord {
  protected:
    void Open(LevelManager& levels, const DeckDetail& deck) override;
};
