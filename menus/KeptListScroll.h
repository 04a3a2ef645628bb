#pragma once
// The library while the server cannot be reached: one row per kept word list (the lists of the
// last games, docs/learning.md), newest first, in the deck list's layout. A row's tap plays its
// list. The row template carries a KeptList record.

#include <string>
#include <vector>

#include "menus/DeckScroll.h"
#include "platform/core/Component.h"

class KeptListScroll : public DeckScroll {
  public:
    // What each row says under its name.
    static constexpr const char* GROUP_NOTE = "One group \xC2\xB7 play offline";
    static constexpr const char* SUBDECK_NOTE = "A whole subdeck \xC2\xB7 play offline";
    static constexpr const char* RANDOM_NOTE = "All your decks \xC2\xB7 play offline";

    std::vector<DeckDetail> GetDeckDetails() override;
    void SetDeckDetails(kf::Object& row, const DeckDetail& detail) override;

  private:
    std::vector<std::string> keys;  // by row (DeckDetail::id)
};

// The record of one kept list's row: a tap plays that list.
class KeptList : public kf::Component {
  public:
    std::string key;

    void Created() override;
    void Describe(kf::JsonWriter& out) const override;

    void Play();
};
