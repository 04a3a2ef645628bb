#pragma once
// The record of one library subdeck row: a tap asks for the subdeck's groups and opens them on the
// group selection overlay. The request belongs to the row and ends with its screen.

#include "platform/core/Component.h"

class Subdeck : public kf::Component {
  public:
    int subdeckId = 0;

    void Created() override;
    void Describe(kf::JsonWriter& out) const override;

    void LoadSubdeckGroups();
};
