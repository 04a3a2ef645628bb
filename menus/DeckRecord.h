#pragma once
// What the library's and the catalogue's deck rows hold: the deck's id, name, author and cover,
// filled from the deck list, and a tap that opens the deck on its own deck screen. Deck and
// ShopDeck say which screen that is. Each is its own component type, so a lookup of one never
// finds the other.

#include <string>

#include "platform/core/Component.h"

struct DeckDetail;
class LevelManager;

class DeckRecord : public kf::Component {
  public:
    int deckId = 0;
    std::string deckName;
    std::string author;
    std::string cover_url;

    void Created() override;
    void Describe(kf::JsonWriter& out) const override;

    void Fill(const DeckDetail& detail);
    void OpenDeck();

  protected:
    // Shows `deck` on the screen this row leads to.
    virtual void Open(LevelManager& levels, const DeckDetail& deck) = 0;
};
