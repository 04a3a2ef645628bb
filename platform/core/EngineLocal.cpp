#include "platform/core/EngineLocal.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace kf::engine_local {
namespace {

std::vector<Local*>& Locals() {
    static std::vector<Local*> locals;
    return locals;
}

// A value of some local's type, which it deletes as that type.
using Held = Local::Held;

// The values of the engines that are not running now, one per local in registration order; the
// values kept for "no engine" are under null. A slot is empty until its engine first needs it.
std::map<const Engine*, std::vector<Held>>& Stores() {
    static std::map<const Engine*, std::vector<Held>> stores;
    return stores;
}

void NoDelete(void*) {}

// The engine's slots, one for each local there is.
std::vector<Held>& SlotsOf(const Engine* engine) {
    auto& slots = Stores()[engine];
    while (slots.size() < Locals().size())
        slots.emplace_back(nullptr, NoDelete);
    return slots;
}

}  // namespace

Local::Local() {
    Locals().push_back(this);
}

Local::~Local() {
    auto& locals = Locals();
    auto it = std::find(locals.begin(), locals.end(), this);
    if (it == locals.end()) return;
    // Keep the indexes of the others: the slot stays, unused.
    *it = nullptr;
}

void Switch(const Engine* from, const Engine* to) {
    if (from == to) return;
    const auto& locals = Locals();
    // The map's elements stay where they are as others are added.
    std::vector<Held>& leavingSlots = SlotsOf(from);
    std::vector<Held>& arrivingSlots = SlotsOf(to);
    std::vector<Held>& noEngineSlots = SlotsOf(nullptr);
    for (std::size_t i = 0; i < locals.size(); ++i) {
        Local* local = locals[i];
        if (!local) continue;
        // The leaving engine's value goes to its slot...
        Held& leaving = leavingSlots[i];
        if (!leaving) leaving = local->DefaultValue();
        local->SwapWith(leaving.get());
        // ...and the arriving engine's comes out of its own, made from the no-engine value the
        // first time.
        Held& arriving = arrivingSlots[i];
        if (!arriving && !to) {
            arriving = local->DefaultValue();
        } else if (!arriving) {
            Held& noEngine = noEngineSlots[i];
            if (!noEngine) noEngine = local->DefaultValue();
            arriving = local->CopyValue(noEngine.get());
        }
        local->SwapWith(arriving.get());
    }
}

void Forget(const Engine* engine) {
    if (engine) Stores().erase(engine);
}

}  // namespace kf::engine_local
