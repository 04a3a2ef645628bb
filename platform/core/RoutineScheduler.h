#pragma once
// Keeps every running routine, resumes the ones whose wait is over, and ends them with their owner.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/HttpAwait.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace kf {

class Component;

class RoutineScheduler {
  public:
    enum class WaitKind { None, ScaledTick, UnscaledTick, Frame, Condition, Http };

    struct Task {
        RoutineId id = 0;
        const Component* owner = nullptr;
        std::weak_ptr<LifeToken> ownerLife;  // routines never run past their owner
        Routine<> root;
        std::coroutine_handle<> leaf;  // the innermost routine that is waiting
        WaitKind kind = WaitKind::None;
        std::int64_t tick = 0;
        std::int64_t readyFrame = 0;
        std::function<bool()> condition;
        HttpRequestId httpId = 0;
        HttpAwaiter* httpAwaiter = nullptr;
        bool httpDone = false;
        int running = 0;
        bool cancelled = false;
        bool dead = false;
    };

    // The backend that starts and cancels HTTP requests for routines that wait on them.
    using HttpStart = std::function<HttpRequestId(const HttpRequest&)>;
    using HttpCancel = std::function<void(HttpRequestId)>;

    explicit RoutineScheduler(const Clock& clock) : clock(clock) {}
    ~RoutineScheduler();
    void SetHttp(HttpStart start, HttpCancel cancel);

    RoutineId Start(const Component* owner, Routine<> routine);
    void Stop(RoutineId id);
    void StopAll(const Component* owner);
    bool IsRunning(RoutineId id) const;
    std::size_t CountFor(const Component* owner) const;
    std::size_t Count() const;

    // The routine step of a frame: resumes, in start order, every routine whose wait is over.
    void ResumeReady();
    // Hands an HTTP answer to the routine waiting on it (it resumes in the next ResumeReady).
    void DeliverHttp(HttpRequestId id, HttpResponse response);
    // Cancels the request and hands its routine a failed connection marked `stopped`; nothing
    // when no routine waits on it any more.
    void StopWaitingHttp(HttpRequestId id);

    // Called by the awaitables of Routine.h on the routine being run.
    void SuspendOnScaledTick(std::coroutine_handle<> h, std::int64_t tick);
    void SuspendOnUnscaledTick(std::coroutine_handle<> h, std::int64_t tick);
    void SuspendOnFrame(std::coroutine_handle<> h);
    void SuspendOnCondition(std::coroutine_handle<> h, std::function<bool()> condition);
    void SuspendOnHttp(std::coroutine_handle<> h, HttpAwaiter& awaiter);

    const Clock& GetClock() const { return clock; }

  private:
    Task* BeginSuspend(std::coroutine_handle<> h);
    void Run(Task& task);
    void Kill(Task& task);
    void Sweep();
    bool Ready(const Task& task) const;

    const Clock& clock;
    std::vector<std::unique_ptr<Task>> tasks;
    Task* current = nullptr;
    RoutineId nextId = 1;
    HttpStart httpStart;
    HttpCancel httpCancel;
    int sweepBlock = 0;
};

}  // namespace kf
