/*
 * Carries one deck's data from the list that fills a row to the screen that a tap opens. Fill
 * copies four fields, and OpenDeck builds a new DeckDetail from just those, so an Open override
 * must not rely on other fields such as type or count.
 */
#include "menus/DeckRecord.h"

#include "navigation/LevelManager.h"
#include "net/DeckDetail.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/ui/Button.h"

void DeckRecord::Created() {
    if (!kf::BindButton(&Obj(), *this, &DeckRecord::OpenDeck)) kf::Log::Error("Deck row without a button");
}

void DeckRecord::Fill(const DeckDetail& detail) {
    deckId = detail.id;
    deckName = detail.name;
    author = detail.author;
    cover_url = detail.cover_url;
}

void DeckRecord::OpenDeck() {
    // Without a LevelManager the tap does nothing.
    LevelManager* levels = LevelManager::levelManager.Get();
    if (!levels) return;
    DeckDetail deck;
    deck.id = deckId;
    deck.name = deckName;
    deck.author = author;
    deck.cover_url = cover_url;
    Open(*levels, deck);
}

void DeckRecord::Describe(kf::JsonWriter& out) const {
    out.Set("deckId", deckId);
    out.Set("deckName", deckName);
    out.Set("author", author);
    out.Set("cover_url", cover_url);
}
