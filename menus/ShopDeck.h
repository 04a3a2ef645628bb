#pragma once
// The record of one catalogue deck: a tap opens its subdecks on the catalogue deck screen.

#include <string>

#include "platform/core/Component.h"

struct DeckDetail;

class ShopDeck : public kf::Component {
  public:
    int deckId = 0;
    std::string deckName;
    std::string author;
    std::string cover_url;

    void Created() override;
    void Describe(kf::Value& out) const override;

    void Fill(const DeckDetail& detail);
    void OpenDeck();
};
