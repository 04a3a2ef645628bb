#pragma once
// The desktop's culture-aware order of text: ICU's collation for English.

#include <memory>
#include <string_view>

#include "platform/core/Collator.h"

namespace kf {

class IcuCollator final : public Collator {
  public:
    IcuCollator();
    ~IcuCollator() override;
    int Compare(std::string_view a, std::string_view b) const override;

  private:
    // ICU's collator; null when ICU has no collation data, and text is then ordered by character
    // codes.
    struct English;
    std::unique_ptr<English> english;
};

}  // namespace kf
