/*
 * Stores an object's place relative to its parent and works out world position, rotation and scale
 * by walking up the `parent` links at each call. Activity is cached instead, and holds until the
 * engine's hierarchyChanges count moves. SetParent keeps `parent` and the parents' `children`
 * lists in step and raises both engine counts.
 */
#include "platform/core/Object.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/ui/Canvas.h"

namespace kf {

Object::Object(Engine& engine, std::string name, std::uint64_t serial)
    : engine(engine),
      hierarchyChanges(&engine.hierarchyChanges),
      placeChanges(&engine.placeChanges),
      name(std::move(name)),
      serial(serial) {}

Object::~Object() = default;

bool Object::ActiveWorkedOut() const {
    // Asking the parent refreshes its cache too, so later calls from siblings stop there.
    activeCached = activeSelf && (!parent || parent->ActiveInHierarchy());
    activeCachedAt = *hierarchyChanges;
    return activeCached;
}

void Object::SetActive(bool value) {
    if (value == activeSelf) return;
    activeSelf = value;
    ++engine.hierarchyChanges;
}

Vec3 Object::PositionUnderParents() const {
    Vec3 p = localPosition;
    for (const Object* o = parent; o; o = o->parent) {
        if (o->rotation != 0.0f) {
            // Each turn comes before that parent's offset is added: local (1, 0) under a parent at
            // (10, 0) turned 90 degrees gives (0, 1), then (10, 1).
            Vec2 turned = Rotate({p.x, p.y}, {}, o->rotation);
            p.x = turned.x;
            p.y = turned.y;
        }
        p = p + o->localPosition;
    }
    return p;
}

void Object::SetPosition(Vec3 world) {
    if (!parent) {
        SetLocalPosition(world);
        return;
    }
    // Undoes PositionUnderParents: (10, 1) less (10, 0) is (0, 1), turned back 90 degrees to local
    // (1, 0).
    Vec3 offset = world - parent->Position();
    Vec2 unturned = Rotate({offset.x, offset.y}, {}, -parent->WorldRotation());
    SetLocalPosition({unturned.x, unturned.y, offset.z});
}

float Object::WorldRotation() const {
    float r = 0.0f;
    for (const Object* o = this; o; o = o->parent)
        r += o->rotation;
    return r;
}

bool Object::RotatedRectContains(const Rect& rect, Vec2 point) const {
    float turn = WorldRotation();
    if (turn == 0.0f) return rect.Contains(point);
    Vec3 centre = Position();
    return rect.Contains(Rotate(point, {centre.x, centre.y}, -turn));
}

float Object::WorldScale() const {
    float s = scale;
    for (const Object* o = parent; o; o = o->parent)
        s *= o->scale;
    return s;
}

Object::Rect Object::WorldRect() const {
    Vec3 p = Position();
    float s = WorldScale();
    float w = size.x * s;
    float h = size.y * s;
    // With pivot 0.5, size 100 x 40 and scale 2 at the origin, the rect is 200 x 80 from (-100,
    // -40).
    return {p.x - pivot.x * w, p.y - pivot.y * h, w, h};
}

void Object::SetParent(Object* newParent) {
    if (newParent == parent) return;
    for (Object* o = newParent; o; o = o->parent)
        if (o == this) return;  // a parent cannot be its own descendant
    // Read before the links change, since Position follows them. Rotation and scale are not
    // adjusted, so their world values may change with the parent.
    Vec3 world = Position();
    if (parent) std::erase(parent->children, this);
    parent = newParent;
    ++engine.hierarchyChanges;
    // SetPosition counts nothing when the local position comes out the same, though the world
    // rotation may differ.
    ++engine.placeChanges;
    if (parent) parent->children.push_back(this);
    SetPosition(world);
}

Object* Object::FindChild(std::string_view path) const {
    std::size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (Object* child : children) {
        if (child->removing || child->name != head) continue;
        if (slash == std::string_view::npos) return child;
        // A failed search goes on to the next child of the same name, so "A/B" finds B under a
        // second A.
        if (Object* found = child->FindChild(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

bool Object::IsUnderCanvas() const {
    for (const Object* o = this; o; o = o->parent)
        if (o->GetComponent<Canvas>()) return true;
    return false;
}

Component& Object::AttachComponent(std::unique_ptr<Component> component, bool runCreated) {
    Component& ref = *component;
    ref.Attach(*this);
    components.push_back(std::move(component));
    engine.RegisterComponent(&ref);
    // Runs last, so Created finds the component attached, listed and registered.
    if (runCreated) ref.Created();
    return ref;
}

}  // namespace kf
