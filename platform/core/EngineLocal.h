#pragma once
// Game state that belongs to the running engine, written as a static:
//
//     class WordSpawner : public kf::Component {
//         static kf::EngineLocal<std::vector<std::string>> currentGuess;  // used as the vector
//     };
//
// The static always holds the value of the engine that is running now (Engine::Current()): when
// another engine starts running, the values are swapped, so two engines in one process never see
// each other's guess, selection or random source. Everything runs on the frame thread, and code
// only reads game state while its own engine runs. An engine starts with the values set while no
// engine ran (a test's set-up before its engine is made).
// Class types are the value itself (every member of std::string is there); scalars convert to and
// from their type.

#include <cstddef>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace kf {

class Engine;

namespace engine_local {

class Local {
  public:
    Local();
    Local(const Local&) = delete;
    Local& operator=(const Local&) = delete;
    virtual ~Local();

    // New values of the local's type, each deleted as that type.
    using Held = std::unique_ptr<void, void (*)(void*)>;
    virtual Held CopyValue(const void* value) const = 0;
    virtual Held DefaultValue() const = 0;
    virtual void SwapWith(void* value) = 0;
};

// Called by the engine when the running engine changes, and when an engine is gone.
void Switch(const Engine* from, const Engine* to);
void Forget(const Engine* engine);

}  // namespace engine_local

template <class T>
class EngineLocalValue : public engine_local::Local {
  public:
    explicit EngineLocalValue(T& held) : held(held) {}
    Held CopyValue(const void* value) const override {
        return Held(new T(*static_cast<const T*>(value)), Delete);
    }
    Held DefaultValue() const override { return Held(new T(), Delete); }
    void SwapWith(void* value) override {
        using std::swap;
        swap(held, *static_cast<T*>(value));
    }

  private:
    static void Delete(void* value) { delete static_cast<T*>(value); }
    T& held;
};

template <class>
inline constexpr bool IS_OPTIONAL = false;
template <class U>
inline constexpr bool IS_OPTIONAL<std::optional<U>> = true;

template <class T, bool IsClass = std::is_class_v<T>>
class EngineLocal;

// A class value: the static is the value.
template <class T>
class EngineLocal<T, true> : public T {
  public:
    EngineLocal() : local(*this) {}
    explicit EngineLocal(T initial) : T(std::move(initial)), local(*this) {}
    EngineLocal(const EngineLocal&) = delete;
    using T::operator=;
    EngineLocal& operator=(const EngineLocal& other) {
        T::operator=(static_cast<const T&>(other));
        return *this;
    }
    EngineLocal& operator=(EngineLocal&& other) {
        T::operator=(std::move(static_cast<T&>(other)));
        return *this;
    }
    T& Value() { return *this; }
    const T& Value() const { return *this; }
    // An optional compares as the value: without this, its mixed comparison template would take
    // the static for the other side's contents.
    friend bool operator==(const EngineLocal& a, const T& b) requires IS_OPTIONAL<T> {
        return static_cast<const T&>(a) == b;
    }

  private:
    EngineLocalValue<T> local;
};

// A number or a flag: reads as its type, and takes assignments and counting.
template <class T>
class EngineLocal<T, false> {
  public:
    EngineLocal() : local(value) {}
    explicit EngineLocal(T initial) : value(initial), local(value) {}
    EngineLocal(const EngineLocal&) = delete;
    EngineLocal& operator=(const EngineLocal& other) {
        value = other.value;
        return *this;
    }
    EngineLocal& operator=(T v) {
        value = v;
        return *this;
    }
    operator T() const { return value; }  // NOLINT: reads as the value it holds
    EngineLocal& operator+=(T v) {
        value += v;
        return *this;
    }
    EngineLocal& operator-=(T v) {
        value -= v;
        return *this;
    }
    EngineLocal& operator++() {
        ++value;
        return *this;
    }
    EngineLocal& operator--() {
        --value;
        return *this;
    }
    T Value() const { return value; }

  private:
    T value{};
    EngineLocalValue<T> local;
};

}  // namespace kf
