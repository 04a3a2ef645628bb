#pragma once
// An object of a screen: a name, a tag, visibility, a position, a parent and children, and
// components. Objects are owned by the engine; keep a Ref<Object> (never a raw pointer) across
// frames, since the object may be removed.
//
// Positions: world objects are in play-field units; objects under a Canvas are in canvas units
// (1920 x 1080, origin bottom-left, y up). An object's world position is its parent's world
// position plus its local position, turned by the parent's rotation. `size` and `pivot` give it a
// rectangle (drawing, hit area); `rotation` turns its drawing about its position, and with it its
// children. Scale multiplies the rect and the font size but leaves children where they are.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace kf {

class Engine;

class Object : public Referenceable {
  public:
    Object(Engine& engine, std::string name, std::uint64_t serial);
    ~Object() override;

    const std::string& Name() const { return name; }
    void SetName(std::string value) { name = std::move(value); }
    const std::string& Tag() const { return tag; }
    void SetTag(std::string value) { tag = std::move(value); }
    std::uint64_t Serial() const { return serial; }  // creation order: the search order

    bool ActiveSelf() const { return activeSelf; }
    // Cached: the engine counts changes to activity and parents, and a stale answer is worked out
    // again (from the parent's, itself cached).
    bool ActiveInHierarchy() const {
        return activeCachedAt == *hierarchyChanges ? activeCached : ActiveWorkedOut();
    }
    void SetActive(bool value);

    Vec3 LocalPosition() const { return localPosition; }
    void SetLocalPosition(Vec3 value) {
        if (!(value == localPosition)) ++*placeChanges;
        localPosition = value;
    }
    // Inline for root objects: blocks and colliders ask for it many times a frame.
    Vec3 Position() const { return parent ? PositionUnderParents() : localPosition; }
    void SetPosition(Vec3 world);
    Vec2 Size() const { return size; }
    void SetSize(Vec2 value) { size = value; }
    Vec2 Pivot() const { return pivot; }
    void SetPivot(Vec2 value) { pivot = value; }
    float Scale() const { return scale; }
    void SetScale(float value) { scale = value; }
    float WorldScale() const;
    // Degrees, counter-clockwise; the world rotation adds up those of the object and its parents.
    float Rotation() const { return rotation; }
    void SetRotation(float degrees) {
        if (degrees != rotation) ++*placeChanges;
        rotation = degrees;
    }
    float WorldRotation() const;
    using Rect = kf::Rect;
    // The rectangle (left, bottom, width, height) in world or canvas units, before rotation.
    Rect WorldRect() const;
    // Whether a point (in the object's units) falls in `rect` turned with the object.
    bool RotatedRectContains(const Rect& rect, Vec2 point) const;

    // A UI object that draws something stops the pointer (docs/engine.md); one that lets taps
    // through never does, nor takes them itself: a decoration over the field or over a button.
    bool TapsThrough() const { return tapsThrough; }
    void SetTapsThrough(bool value) { tapsThrough = value; }

    Object* Parent() const { return parent; }
    // Re-parents, keeping the world position. A null parent makes it a root object.
    void SetParent(Object* newParent);
    const std::vector<Object*>& Children() const { return children; }
    // A descendant by relative path: "A" is a direct child, "A/B" a child of that child.
    Object* FindChild(std::string_view path) const;
    bool IsUnderCanvas() const;  // UI object: an ancestor (or itself) holds a Canvas

    bool SurvivesLoads() const { return survivesLoads; }
    // Only root objects survive screen loads; a child goes with its root.
    void SetSurvivesLoads(bool value) { survivesLoads = value; }
    bool Removing() const { return removing; }

    template <class T, class... Args>
    T& AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    // Depth-first, itself first, then children in order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

    Engine& GetEngine() const { return engine; }

  private:
    Vec3 PositionUnderParents() const;
    bool ActiveWorkedOut() const;
    friend class Engine;
    Component& AttachComponent(std::unique_ptr<Component> component, bool runCreated);

    Engine& engine;
    const std::uint64_t* hierarchyChanges;  // the engine's count of activity and parent changes
    std::uint64_t* placeChanges;            // the engine's count of moves, turns and parent changes
    std::string name;
    std::string tag;
    std::uint64_t serial;
    bool activeSelf = true;
    mutable bool activeCached = true;
    mutable std::uint64_t activeCachedAt = 0;  // the engine's hierarchy change count it holds for
    bool survivesLoads = false;
    bool removing = false;
    bool tapsThrough = false;
    Vec3 localPosition;
    Vec2 size;
    Vec2 pivot{0.5f, 0.5f};
    float scale = 1.0f;
    float rotation = 0.0f;
    Object* parent = nullptr;
    std::vector<Object*> children;
    std::vector<std::unique_ptr<Component>> components;
};

template <class T, class... Args>
T& Object::AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    return static_cast<T&>(AttachComponent(std::move(component), true));
}

template <class T>
T* Object::GetComponent() const {
    for (const auto& c : components)
        if (auto* typed = dynamic_cast<T*>(c.get())) return typed;
    return nullptr;
}

template <class T>
std::vector<T*> Object::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components)
        if (auto* typed = dynamic_cast<T*>(c.get())) out.push_back(typed);
    return out;
}

template <class T>
T* Object::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !ActiveInHierarchy()) return nullptr;
    if (auto* own = GetComponent<T>()) return own;
    for (Object* child : children)
        if (auto* found = child->GetComponentInChildren<T>(includeInactive)) return found;
    return nullptr;
}

template <class T>
std::vector<T*> Object::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !ActiveInHierarchy()) return out;
    for (auto* c : GetComponents<T>())
        out.push_back(c);
    for (Object* child : children) {
        auto more = child->GetComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

}  // namespace kf
