#pragma once
// In-place uniform shuffle of any indexable list, from the game's one random source.

#include <cstddef>
#include <utility>

#include "platform/core/Random.h"

class IListExtensions {
  public:
    template <class List>
    static void Shuffle(List& list) {
        const std::size_t n = list.size();
        if (n < 2) return;
        for (std::size_t i = 0; i + 1 < n; ++i) {
            auto j = static_cast<std::size_t>(kf::Random::Range(static_cast<int>(i), static_cast<int>(n)));
            using std::swap;
            swap(list[i], list[j]);
        }
    }
};
