#pragma once
// The "one live instance" of a component type, kept per engine:
//
//     class AI : public kf::Component {
//         static kf::CurrentInstance<AI> ai;    // AI::ai.Get(), AI::ai->score, `ai = this;`
//     };
//
// It reads the instance of the engine that is running now (Engine::Current()), so two engines in
// one process never see each other's, and it reads null once that instance's object is removed
// or its engine is gone. Assigning a component stores it with the engine that owns its object.

#include <cstddef>

#include "platform/core/Assert.h"
#include "platform/core/Ref.h"

namespace kf {

class Component;

namespace current_instance {
std::size_t NewSlot();
Component* Get(std::size_t slot);                  // in the current engine; null without one
void Set(std::size_t slot, Component* component);  // in the component's engine
void Clear(std::size_t slot);                      // in the current engine
}  // namespace current_instance

template <class T>
class CurrentInstance {
  public:
    CurrentInstance() : slot(current_instance::NewSlot()) {}
    CurrentInstance(const CurrentInstance&) = delete;
    CurrentInstance& operator=(const CurrentInstance&) = delete;

    T* Get() const { return static_cast<T*>(current_instance::Get(slot)); }
    T* operator->() const { return Checked(); }
    T& operator*() const { return *Checked(); }
    explicit operator bool() const { return Get() != nullptr; }
    operator Ref<T>() const { return Ref<T>(Get()); }  // NOLINT: a weak copy, as a Ref is

    CurrentInstance& operator=(T* instance) {
        if (instance)
            current_instance::Set(slot, instance);
        else
            current_instance::Clear(slot);
        return *this;
    }
    void Reset() { current_instance::Clear(slot); }

  private:
    T* Checked() const {
        T* target = Get();
        KF_ASSERT(target, "a current instance that reads null was followed");
        return target;
    }
    std::size_t slot;
};

}  // namespace kf
