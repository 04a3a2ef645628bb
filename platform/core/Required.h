#pragma once
// A lookup a component cannot do without, declared while it reads its settings:
//
//     void AI::Configure(const kf::ComponentSettings& s) {
//         scoreValue = s.Require<kf::Label>("ScoreValue");
//     }
//
// The screen is checked when it is read: when no object at that path (first match in creation
// order, "A/B" paths as Find takes them) carries the type, the screen does not load, and the
// error names the file, the object, the component and the path. The engine fills the handle
// once the screen's objects exist, before any Created() runs. `Require<kf::Object>` asks only
// for the object.

#include <memory>
#include <string>
#include <typeindex>
#include <utility>

#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace kf {

// What the engine sees of one requirement.
class Requirement {
  public:
    Requirement(std::string path, std::type_index type, std::string where)
        : path(std::move(path)), type(type), where(std::move(where)) {}
    virtual ~Requirement() = default;
    const std::string& Path() const { return path; }
    std::type_index Type() const { return type; }
    const std::string& Where() const { return where; }
    // Whether an object carrying `component` (or, for an object requirement, any object) meets it.
    virtual bool Accepts(const Component* component) const = 0;
    // Points the handle at what `object` carries; false when it carries nothing that fits.
    virtual bool Bind(Object& object) = 0;

  private:
    std::string path;
    std::type_index type;
    std::string where;
};

template <class T>
class Required {
  public:
    Required() = default;

    T* Get() const { return slot ? slot->target.Get() : nullptr; }
    T* operator->() const { return Checked(); }
    T& operator*() const { return *Checked(); }
    explicit operator bool() const { return Get() != nullptr; }
    // The path asked for; empty for a handle that was never declared.
    std::string Path() const { return slot ? slot->Path() : std::string(); }

  private:
    friend class ComponentSettings;
    T* Checked() const {
        T* target = Get();
        KF_ASSERT(target, "a required lookup that reads null was followed");
        return target;
    }
    struct Slot : Requirement {
        using Requirement::Requirement;
        Ref<T> target;
        bool Accepts(const Component* component) const override {
            if constexpr (std::is_same_v<T, Object>)
                return true;
            else
                return dynamic_cast<const T*>(component) != nullptr;
        }
        bool Bind(Object& object) override {
            if constexpr (std::is_same_v<T, Object>)
                target = &object;
            else
                target = object.GetComponent<T>();
            return static_cast<bool>(target);
        }
    };
    explicit Required(std::shared_ptr<Slot> slot) : slot(std::move(slot)) {}
    std::shared_ptr<Slot> slot;
};

}  // namespace kf
