#pragma once
// Culture-aware ordering of text shown to the player: alphabetical, with letter case and accents
// weighing less than the letters themselves ("apple" < "Banana" < "cherry"), as a reader expects
// a word list to be sorted. Backed by ICU's collation for English.

#include <string_view>

namespace kf {

class Collator {
  public:
    // Negative, zero or positive as `a` sorts before, with or after `b`. Invalid UTF-8 compares
    // by its replacement characters, never fails.
    static int Compare(std::string_view a, std::string_view b);
    static bool Less(std::string_view a, std::string_view b) { return Compare(a, b) < 0; }
};

}  // namespace kf
