#pragma once
// The order of text shown to the player, by the browser's Intl.Collator for the page's language.

#include "platform/core/Collator.h"

namespace kf {

class WebCollator final : public Collator {
  public:
    int Compare(std::string_view a, std::string_view b) const override;
};

}  // namespace kf
