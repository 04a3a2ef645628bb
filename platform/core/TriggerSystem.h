#pragma once
// Contacts between trigger areas and bodies. Once a frame, after the per-frame steps, each pair
// that touches now but did not touch the frame before gets one event on both sides; a pair that
// stays touching gets none; a pair that separates and touches again gets a new one. At least one
// side of a pair must be a trigger area.

#include <cstdint>
#include <vector>

#include "platform/core/Collider.h"
#include "platform/core/Ref.h"

namespace kf {

class TriggerSystem {
  public:
    // Objects closer than this count as touching, so blocks stacked one unit apart always touch.
    static constexpr float CONTACT_TOLERANCE = 1e-4f;

    // `placeChanges` counts every change to an object's position, turn or parent.
    explicit TriggerSystem(const std::uint64_t& placeChanges) : placeChanges(placeChanges) {}

    void Add(Collider* collider);
    void Remove(Collider* collider);
    // Finds new contacts and delivers their events.
    void Step();
    std::size_t ContactCount() const { return contacts.size(); }
    std::size_t ColliderCount() const { return colliders.size(); }
    std::uint32_t NextId() { return ++lastId; }

  private:
    struct Live {
        Collider* collider;
        Collider::Box box;
        std::uint32_t id;  // kept apart: a collider of last frame's list may be gone
        bool trigger;
        Vec2 size;
        Vec2 offset;
        bool Same(const Live& other) const;
    };
    std::vector<Collider*> colliders;
    // Pair keys, sorted. This and the two below are kept between frames so a frame allocates nothing.
    std::vector<std::uint64_t> contacts;
    std::vector<std::uint64_t> touchingNow;
    std::vector<Live> live;
    // Last frame's colliders in the order gathered; a frame in which none moved, came, went or
    // changed its kind finds the same contacts, so it skips the sweep.
    std::vector<Live> lastLive;
    bool swept = false;
    // When nothing has moved since the last step and no collider came or went, the boxes are
    // those of last frame's list and need not be worked out again.
    const std::uint64_t& placeChanges;
    std::uint64_t placeChangesSeen = 0;
    bool collidersChanged = true;
    std::uint32_t lastId = 0;
};

}  // namespace kf
