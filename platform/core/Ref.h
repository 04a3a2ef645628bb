#pragma once
// Weak handles to engine-owned things. Every object and component carries a life token; a Ref
// reads as gone (null) as soon as its target is removed, so nothing ever follows a dangling
// pointer — not even a static "current instance" that outlives its screen.

#include <memory>

#include "platform/core/Assert.h"

namespace kf {

struct LifeToken {};

// Base for anything a Ref may point at.
class Referenceable {
  public:
    Referenceable() : life(std::make_shared<LifeToken>()) {}
    Referenceable(const Referenceable&) = delete;
    Referenceable& operator=(const Referenceable&) = delete;
    virtual ~Referenceable() = default;
    std::weak_ptr<LifeToken> LifeWatch() const { return life; }

  protected:
    // Called when the engine removes the target, before it is destroyed.
    void EndLife() { life.reset(); }

  private:
    std::shared_ptr<LifeToken> life;
};

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {  // NOLINT: implicit on purpose, `ref = this;` reads naturally
        if (target) {
            ptr = target;
            watch = target->LifeWatch();
        }
    }
    template <class U>
    Ref(const Ref<U>& other) : ptr(other.Get()), watch(other.Watch()) {}

    T* Get() const { return watch.expired() ? nullptr : ptr; }
    // Following a Ref that reads null is a fault: check it (or use Get()) first.
    T* operator->() const { return Checked(); }
    T& operator*() const { return *Checked(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }
    void Reset() {
        ptr = nullptr;
        watch.reset();
    }
    const std::weak_ptr<LifeToken>& Watch() const { return watch; }

  private:
    T* Checked() const {
        T* target = Get();
        KF_ASSERT(target, "a null or expired Ref was followed");
        return target;
    }
    T* ptr = nullptr;
    std::weak_ptr<LifeToken> watch;
};

}  // namespace kf
