#pragma once
#include <string_view>
#include <vector>

#include "Dsp.h"

namespace synth {

// One sound of the game under the clip name the game asks for.
struct Clip {
    std::string_view name;
    Buffer (*make)();
};

const std::vector<Clip>& Catalogue();

}  // namespace synth
