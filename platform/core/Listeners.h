#pragma once
// Listener lists whose entries always have an owner, so they never pile up:
//   Subscribe(fn)       the listener stays until the returned Subscription is destroyed or reset
//   Bind(owner, fn)     the listener goes when `owner` (a component, an object) is removed
//   Add(fn)             the listener lives as long as the list (a button's own wiring)
// A listener may add or remove listeners, or end the list's owner, while the list is notified.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/Ref.h"

namespace kf {

// Ends one subscription when destroyed. Safe to keep past the list it came from.
class [[nodiscard]] Subscription {
  public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel(std::exchange(other.cancel, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            Reset();
            cancel = std::exchange(other.cancel, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    bool Active() const { return static_cast<bool>(cancel); }
    void Reset() {
        if (auto c = std::exchange(cancel, {})) c();
    }

  private:
    std::function<void()> cancel;
};

template <class... Args>
class ListenerList {
  public:
    using Listener = std::function<void(Args...)>;

    ListenerList() = default;
    ListenerList(const ListenerList&) = delete;
    ListenerList& operator=(const ListenerList&) = delete;
    ~ListenerList() { state->closed = true; }

    Subscription Subscribe(Listener listener) {
        auto entry = Push(std::move(listener));
        std::weak_ptr<State> weakState = state;
        std::weak_ptr<Entry> weakEntry = entry;
        return Subscription([weakState, weakEntry] {
            auto s = weakState.lock();
            auto e = weakEntry.lock();
            if (s && e) s->Remove(e.get());
        });
    }

    void Bind(const Referenceable& owner, Listener listener) {
        auto entry = Push(std::move(listener));
        entry->owner = owner.LifeWatch();
        entry->owned = true;
    }

    void Add(Listener listener) { Push(std::move(listener)); }

    // Calls every live listener in the order added. Listeners added meanwhile wait for the next
    // call; one removed meanwhile is not called.
    void Notify(Args... args) {
        Prune();
        std::shared_ptr<State> keep = state;  // the list itself may go while a listener runs
        std::vector<std::shared_ptr<Entry>> snapshot = keep->entries;
        for (const auto& e : snapshot) {
            if (keep->closed) return;
            if (e->removed || e->Expired()) continue;
            e->listener(args...);
        }
    }

    // Live listeners; ended owners are dropped first.
    std::size_t Count() {
        Prune();
        return state->entries.size();
    }
    void Clear() {
        for (auto& e : state->entries)
            e->removed = true;
        state->entries.clear();
    }

  private:
    struct Entry {
        Listener listener;
        std::weak_ptr<LifeToken> owner;
        bool owned = false;
        bool removed = false;
        bool Expired() const { return owned && owner.expired(); }
    };
    struct State {
        std::vector<std::shared_ptr<Entry>> entries;
        bool closed = false;
        void Remove(Entry* entry) {
            entry->removed = true;
            std::erase_if(entries, [entry](const auto& e) { return e.get() == entry; });
        }
    };

    std::shared_ptr<Entry> Push(Listener listener) {
        Prune();
        auto entry = std::make_shared<Entry>();
        entry->listener = std::move(listener);
        state->entries.push_back(entry);
        return entry;
    }
    void Prune() {
        std::erase_if(state->entries, [](const auto& e) {
            if (!e->Expired()) return false;
            e->removed = true;
            return true;
        });
    }

    std::shared_ptr<State> state = std::make_shared<State>();
};

}  // namespace kf
