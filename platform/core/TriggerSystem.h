#pragma once
// Contacts between trigger areas and bodies. Once a frame, after the per-frame steps, each pair
// that touches now but did not touch the frame before gets one event on both sides; a pair that
// stays touching gets none; a pair that separates and touches again gets a new one. At least one
// side of a pair must be a trigger area.

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "platform/core/Ref.h"

namespace kf {

class Collider;

class TriggerSystem {
  public:
    // Objects closer than this count as touching, so blocks stacked one unit apart always touch.
    static constexpr float CONTACT_TOLERANCE = 1e-4f;

    void Add(Collider* collider);
    void Remove(Collider* collider);
    // Finds new contacts and delivers their events.
    void Step();
    std::size_t ContactCount() const { return contacts.size(); }
    std::size_t ColliderCount() const { return colliders.size(); }
    std::uint32_t NextId() { return ++lastId; }

  private:
    std::vector<Collider*> colliders;
    std::unordered_set<std::uint64_t> contacts;
    std::uint32_t lastId = 0;
};

}  // namespace kf
