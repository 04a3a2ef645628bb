#pragma once
// Timed routines: C++20 coroutines owned by a component.
//
//     Routine<> BlockAnimations::DelayBlockMovement(std::vector<GridPos> positions, float delay) {
//         co_await Wait(delay);      // seconds of game time; stands still while the scale is 0
//         MoveBlocks(positions);
//     }
//
// A routine runs at once when started, up to its first wait, and then resumes between frames
// (see docs/frame.md). It ends with its owner or when the owner stops its routines; its frame is
// destroyed then, so it never runs again. Pass arguments by value: references do not survive a
// wait.
//
// A routine may `co_await` another, which then runs as part of it; a `Routine<T>` gives its
// `co_return` value to the routine awaiting it:
//
//     Routine<Profile> LogIn(Credentials c) {
//         HttpResponse r = co_await Http::Send(LoginRequest(c));  // platform/core/HttpAwait.h
//         co_return co_await FetchProfile(TokenOf(r));
//     }
//
// An exception leaving a nested routine is thrown again from its `co_await` in the parent; one
// leaving the routine its component started is logged and ends that routine.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace kf {

// What every routine frame keeps: the routine to resume when it ends, and a failure to pass on.
struct RoutinePromiseBase {
    std::coroutine_handle<> continuation;
    std::exception_ptr failure;

    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            if (auto next = h.promise().continuation) return next;
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception();
    void RethrowFailure() const {
        if (failure) std::rethrow_exception(failure);
    }
};

template <class T>
struct RoutineValue {
    std::optional<T> value;
    template <class U = T>
    void return_value(U&& v) {
        value.emplace(std::forward<U>(v));
    }
};
template <>
struct RoutineValue<void> {
    void return_void() {}
};

template <class T = void>
class [[nodiscard]] Routine {
  public:
    struct promise_type : RoutinePromiseBase, RoutineValue<T> {
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle = std::exchange(other.handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Valid() const { return static_cast<bool>(handle); }
    bool Done() const { return !handle || handle.done(); }
    std::coroutine_handle<promise_type> Handle() const { return handle; }

    // Awaiting a routine runs it inside the awaiting one and gives its result.
    bool await_ready() const noexcept { return Done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept {
        handle.promise().continuation = parent;
        return handle;
    }
    T await_resume() {
        if (!handle) throw std::logic_error("awaited an empty routine");
        promise_type& p = handle.promise();
        p.RethrowFailure();
        if constexpr (!std::is_void_v<T>) {
            if (!p.value) throw std::logic_error("a routine ended without a result");
            return std::move(*p.value);
        }
    }

  private:
    explicit Routine(std::coroutine_handle<promise_type> h) : handle(h) {}
    void Reset() {
        if (handle) handle.destroy();
        handle = {};
    }
    std::coroutine_handle<promise_type> handle;
};

using RoutineId = std::uint64_t;

// --- What a routine can wait for -------------------------------------------------------------

struct WaitSeconds {  // game time, scaled
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};

struct WaitRealSeconds {  // unscaled time: runs on while the game is paused
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};

struct WaitScaledTicks {  // until the game clock reaches an absolute tick
    std::int64_t tick;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};

struct WaitNextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};

struct WaitCondition {  // checked once a frame, from the next frame on
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};

inline WaitSeconds Wait(double seconds) {
    return WaitSeconds{seconds};
}
inline WaitRealSeconds WaitRealtime(double seconds) {
    return WaitRealSeconds{seconds};
}
inline WaitNextFrame NextFrame() {
    return {};
}
inline WaitCondition WaitUntil(std::function<bool()> condition) {
    return WaitCondition{std::move(condition)};
}

}  // namespace kf
