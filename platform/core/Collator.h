#pragma once
// The order of text shown to the player. A front end gives the engine a culture-aware one
// (alphabetical, with letter case and accents weighing less than the letters themselves:
// "apple" < "Banana" < "cherry", as a reader expects a word list to be sorted); until it does,
// text is ordered by character codes.

#include <string_view>

namespace kf {

class Collator {
  public:
    virtual ~Collator() = default;
    // Negative, zero or positive as `a` sorts before, with or after `b`. Invalid UTF-8 compares
    // by its replacement characters, never fails.
    virtual int Compare(std::string_view a, std::string_view b) const = 0;
    bool Less(std::string_view a, std::string_view b) const { return Compare(a, b) < 0; }
};

// By character codes (UTF-8 byte order is code point order): every capital before every small
// letter. What an engine with no culture-aware collator sorts by.
class CodeOrderCollator final : public Collator {
  public:
    int Compare(std::string_view a, std::string_view b) const override {
        const int order = a.compare(b);
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
};

}  // namespace kf
