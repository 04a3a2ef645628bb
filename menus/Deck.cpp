/*
 * Routes a tapped library deck from DeckRecord::OpenDeck to LevelManager::LoadDeck.
 */
#include "menus/Deck.h"

#include "navigation/LevelManager.h"

void Deck::Open(LevelManager& levels, const DeckDetail& deck) {
    levels.LoadDeck(deck);
}
