/*
 * Passes a catalogue deck on to LevelManager's LoadShopDeck when its row opens.
 */
#include "menus/ShopDeck.h"

#include "navigation/LevelManager.h"

void ShopDeck::Open(LevelManager& levels, const DeckDetail& deck) {
    levels.LoadShopDeck(deck);
}
