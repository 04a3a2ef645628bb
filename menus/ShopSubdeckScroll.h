#pragma once
// The catalogue deck screen's subdeck list: titles with the check icon and no word counts. Its
// screen's "Back Button" repeats the catalogue request that led here, so the results are built
// again from fresh data.

#include "menus/SubdeckList.h"

class ShopSubdeckScroll : public SubdeckList {
  public:
    void ReloadSearchResults();

  protected:
    void BindScreen() override;
    void SetRecord(kf::Object& row, const SubdeckDetail& detail) override;
};
