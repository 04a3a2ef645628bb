/*
 * Finds pairs of colliders whose boxes touch and tells the components on both objects when a
 * contact begins. Colliders enter and leave the system through their own Created and Removed. Step
 * gathers the usable ones into `live`, sweeps them, and compares the pair keys it finds with
 * `contacts`, which holds the pairs of the previous sweep. Two early returns leave `contacts` as
 * it is when nothing relevant changed. Events go out last, once the new contacts are stored.
 */
#include "platform/core/TriggerSystem.h"

#include <algorithm>
#include <array>

#include "platform/core/Collider.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Object.h"
#include "platform/core/ScreenData.h"

namespace kf {
namespace {

// The smaller id goes in the high half, so a pair has one key whichever way round it is found: ids
// 7 and 3 both ways give 0x0000000300000007.
std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

bool Touching(const Collider::Box& a, const Collider::Box& b) {
    constexpr float tol = TriggerSystem::CONTACT_TOLERANCE;
    return a.minX <= b.maxX + tol && b.minX <= a.maxX + tol && a.minY <= b.maxY + tol &&
           b.minY <= a.maxY + tol;
}

}  // namespace

void TriggerSystem::Add(Collider* collider) {
    colliders.push_back(collider);
    collidersChanged = true;
}

// Forgets the collider's pairs without any event. Erasing keeps the remaining keys in order, which
// the binary search in Step relies on.
void TriggerSystem::Remove(Collider* collider) {
    std::erase(colliders, collider);
    collidersChanged = true;
    std::erase_if(contacts, [&](std::uint64_t key) {
        return static_cast<std::uint32_t>(key >> 32) == collider->Id() ||
               static_cast<std::uint32_t>(key & 0xffffffffu) == collider->Id();
    });
}

// Compares ids rather than the `collider` pointers, and floats exactly, so even the smallest move
// leads to a new sweep.
bool TriggerSystem::Live::Same(const Live& other) const {
    return id == other.id && trigger == other.trigger && size == other.size && offset == other.offset &&
           box.minX == other.box.minX && box.minY == other.box.minY && box.maxX == other.box.maxX &&
           box.maxY == other.box.maxY;
}

void TriggerSystem::Step() {
    bool placesKept = swept && !collidersChanged && placeChanges == placeChangesSeen;
    // Both markers are reset before any listener runs, so a move or a new collider caused by an
    // event is noticed by the next Step.
    placeChangesSeen = placeChanges;
    collidersChanged = false;
    if (placesKept) {
        // Nothing moved and every collider of last frame is still here: unless one joined, left
        // or changed its kind or its area, last frame's contacts stand.
        std::size_t k = 0;
        bool same = true;
        for (Collider* c : colliders) {
            if (!c->Enabled() || c->Obj().Removing() || !c->Obj().ActiveInHierarchy()) continue;
            // More usable colliders than last frame: one was enabled or became active.
            if (k == lastLive.size()) {
                same = false;
                break;
            }
            const Live& last = lastLive[k];
            if (last.id != c->Id() || last.trigger != c->isTrigger || !(last.size == c->size) ||
                !(last.offset == c->offset)) {
                same = false;
                break;
            }
            ++k;
        }
        // A smaller `k` means that a collider at the end of last frame's list has dropped out.
        if (same && k == lastLive.size()) return;
    }
    live.clear();
    for (Collider* c : colliders) {
        if (!c->Enabled() || c->Obj().Removing() || !c->Obj().ActiveInHierarchy()) continue;
        live.push_back({c, c->WorldBox(), c->Id(), c->isTrigger, c->size, c->offset});
    }
    // The same colliders at the same places touch as they did: no pair begins, none ends.
    if (swept && live.size() == lastLive.size() &&
        std::equal(live.begin(), live.end(), lastLive.begin(),
                   [](const Live& a, const Live& b) { return a.Same(b); }))
        return;
    // Copied before the sort below: the comparisons above go position by position in the order of
    // `colliders`.
    lastLive = live;
    swept = true;
    // Sweep along x so only neighbours are compared.
    std::sort(live.begin(), live.end(), [](const Live& a, const Live& b) { return a.box.minX < b.box.minX; });

    touchingNow.clear();
    std::vector<std::pair<Ref<Collider>, Ref<Collider>>> began;
    for (std::size_t i = 0; i < live.size(); ++i) {
        for (std::size_t j = i + 1; j < live.size(); ++j) {
            // Boxes are sorted by minX, so once one starts beyond this box's right edge, all later
            // ones do too. With maxX 2, a box starting at 2.5 ends the inner loop.
            if (live[j].box.minX > live[i].box.maxX + CONTACT_TOLERANCE) break;
            Collider* a = live[i].collider;
            Collider* b = live[j].collider;
            if (!live[i].trigger && !live[j].trigger) continue;
            if (&a->Obj() == &b->Obj()) continue;
            if (!Touching(live[i].box, live[j].box)) continue;
            std::uint64_t key = PairKey(a->Id(), b->Id());
            touchingNow.push_back(key);
            // `contacts` still holds the previous sweep's pairs here, so a key not found in it is
            // a new contact.
            if (!std::binary_search(contacts.begin(), contacts.end(), key)) {
                // Report in creation order so a frame's events come out the same every run.
                if (a->Obj().Serial() > b->Obj().Serial()) std::swap(a, b);
                began.emplace_back(a, b);
            }
        }
    }
    // A pair is found once a frame (i < j over distinct colliders), so the keys are unique.
    std::sort(touchingNow.begin(), touchingNow.end());
    // Swapped before the events, so a Remove called from a listener prunes the new list. The old
    // list becomes the buffer that the next sweep clears.
    contacts.swap(touchingNow);

    // The sweep finds pairs in order of position; sorting by serial makes the event order
    // independent of where things stand.
    std::sort(began.begin(), began.end(), [](const auto& x, const auto& y) {
        auto kx = std::make_pair(x.first->Obj().Serial(), x.second->Obj().Serial());
        auto ky = std::make_pair(y.first->Obj().Serial(), y.second->Obj().Serial());
        return kx < ky;
    });
    for (auto& [a, b] : began) {
        // Each side hears of the other; a side removed by an earlier event hears nothing.
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? a.Get() : b.Get();
            Collider* other = side == 0 ? b.Get() : a.Get();
            if (!self || !other) break;
            Ref<Object> otherObject(&other->Obj());
            // A separate list of references, because a listener may add or remove components while
            // the events are being delivered.
            std::vector<Ref<Component>> listeners;
            for (const auto& comp : self->Obj().Components())
                listeners.emplace_back(comp.get());
            for (auto& listener : listeners) {
                if (Component* c = listener.Get(); c && c->Enabled() && otherObject)
                    c->OnTriggerEnter(*otherObject);
            }
        }
    }
}

// --- Collider -------------------------------------------------------------------------------

void Collider::Created() {
    auto& triggers = Obj().GetEngine().Triggers();
    id = triggers.NextId();
    triggers.Add(this);
}

void Collider::Removed() {
    Obj().GetEngine().Triggers().Remove(this);
}

// Nothing here notifies the trigger system: Step notices a new size, offset or kind by comparing
// them with `lastLive`.
void Collider::Configure(const ComponentSettings& settings) {
    size = settings.Vec2Value("size", size);
    offset = settings.Vec2Value("offset", offset);
    isTrigger = settings.Bool("trigger", isTrigger);
}

void Collider::Describe(JsonWriter& out) const {
    out.Set("size", std::array<float, 2>{size.x, size.y});
    out.Set("isTrigger", isTrigger);
}

// The box is centred on position plus offset and ignores the object's turn. Position (3, 2),
// offset (0, 1) and size (2, 1) give x from 2 to 4 and y from 2.5 to 3.5.
Collider::Box Collider::WorldBox() const {
    Vec3 p = Obj().Position();
    float cx = p.x + offset.x;
    float cy = p.y + offset.y;
    return {cx - size.x * 0.5f, cy - size.y * 0.5f, cx + size.x * 0.5f, cy + size.y * 0.5f};
}

}  // namespace kf
