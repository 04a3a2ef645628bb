#pragma once
// The catalogue's deck list: the library's list whose rows lead to the catalogue deck screen.

#include "menus/DeckScroll.h"

class ShopDeckScroll : public DeckScroll {
  public:
    std::vector<DeckDetail> GetDeckDetails() override;
    void SetDeckDetails(kf::Object& row, const DeckDetail& detail) override;
};
