#pragma once
// The library deck screen's subdeck list: one row per subdeck with its title and word count; a
// row opens that subdeck's groups.

#include "menus/SubdeckList.h"

class SubdeckScroll : public SubdeckList {
  protected:
    void SetRecord(kf::Object& row, const SubdeckDetail& detail) override;
};
