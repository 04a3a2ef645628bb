#include "platform/core/Object.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/ui/Canvas.h"

namespace kf {

Object::Object(Engine& engine, std::string name, std::uint64_t serial)
    : engine(engine), name(std::move(name)), serial(serial) {}

Object::~Object() = default;

bool Object::ActiveInHierarchy() const {
    for (const Object* o = this; o; o = o->parent)
        if (!o->activeSelf) return false;
    return true;
}

Vec3 Object::Position() const {
    Vec3 p = localPosition;
    for (const Object* o = parent; o; o = o->parent)
        p = p + o->localPosition;
    return p;
}

void Object::SetPosition(Vec3 world) {
    Vec3 base = parent ? parent->Position() : Vec3{};
    localPosition = world - base;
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
    return {p.x - pivot.x * w, p.y - pivot.y * h, w, h};
}

void Object::SetParent(Object* newParent) {
    if (newParent == parent) return;
    for (Object* o = newParent; o; o = o->parent)
        if (o == this) return;  // a parent cannot be its own descendant
    Vec3 world = Position();
    if (parent) std::erase(parent->children, this);
    parent = newParent;
    if (parent) parent->children.push_back(this);
    SetPosition(world);
}

Object* Object::FindChild(std::string_view path) const {
    std::size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (Object* child : children) {
        if (child->removing || child->name != head) continue;
        if (slash == std::string_view::npos) return child;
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
    if (runCreated) ref.Created();
    return ref;
}

}  // namespace kf
