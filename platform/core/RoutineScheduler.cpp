/*
 * Runs coroutines as tasks that wait between frames. Start and ResumeReady enter a task through
 * Run, which marks it as `current`; when the coroutine awaits something, the awaitable calls back
 * into a SuspendOn method that notes on that task what it waits for. ResumeReady later resumes the
 * tasks that Ready lets through. Kill destroys the frames but leaves the entry marked dead, and
 * Sweep erases such entries only while `sweepBlock` is zero, so references and indexes in use
 * higher up the stack stay valid.
 */
#include "platform/core/RoutineScheduler.h"

#include <algorithm>

#include "platform/core/Assert.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace kf {

// Called while the exception is being handled, which is what lets current_exception and the bare
// throw work. With a parent waiting, await_resume throws the stored failure again there; without
// one, the handlers swallow it and nothing leaves resume() in Run.
void RoutinePromiseBase::unhandled_exception() {
    // A nested routine hands the failure to the routine awaiting it.
    if (continuation) {
        failure = std::current_exception();
        return;
    }
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("Routine failed: ") + e.what());
    } catch (...) {
        Log::Error("Routine failed");
    }
}

RoutineScheduler::~RoutineScheduler() {
    // Destroying a frame runs the destructors of its locals. Should one of them call Stop, the
    // block keeps Sweep from erasing entries under this loop.
    ++sweepBlock;
    for (auto& task : tasks)
        Kill(*task);
    tasks.clear();
}

void RoutineScheduler::SetHttp(HttpStart start, HttpCancel cancel) {
    httpStart = std::move(start);
    httpCancel = std::move(cancel);
}

// Returns 0 when there is nothing to run or the routine ended before its first wait; ids start at
// 1.
RoutineId RoutineScheduler::Start(const Component* owner, Routine<> routine) {
    if (!routine.Valid() || routine.Done()) return 0;
    auto task = std::make_unique<Task>();
    task->id = nextId++;
    task->owner = owner;
    if (owner) task->ownerLife = owner->LifeWatch();
    task->root = std::move(routine);
    task->leaf = task->root.Handle();
    // The task lives on the heap, so this reference holds even if the routine starts others and
    // the vector grows.
    Task& ref = *task;
    tasks.push_back(std::move(task));
    Run(ref);
    return ref.dead ? 0 : ref.id;
}

void RoutineScheduler::Run(Task& task) {
    KF_ASSERT(!task.owner || !task.ownerLife.expired(), "a routine was resumed after its owner ended");
    auto h = task.leaf;
    // Cleared before the resume, so that a kind still None afterwards shows that no wait was
    // recorded.
    task.leaf = {};
    task.kind = WaitKind::None;
    // A routine may start another while it runs, so the outer task is put back afterwards.
    Task* saved = current;
    current = &task;
    ++task.running;
    ++sweepBlock;
    // One resume can pass through several frames, since a nested routine that ends hands control
    // straight to its parent.
    h.resume();
    --sweepBlock;
    --task.running;
    current = saved;
    if (task.root.Done() || task.cancelled || task.kind == WaitKind::None) {
        // Finished, stopped while it ran, or suspended on something that never resumes it.
        if (task.running == 0) Kill(task);
    }
}

void RoutineScheduler::Kill(Task& task) {
    if (task.dead) return;
    // Set first, so that a destructor that stops this same routine finds it dead and does nothing.
    task.dead = true;
    // Must come before the frame goes, as the awaiter can live inside it. A later HttpWait::Stop
    // then finds nothing waiting.
    if (task.kind == WaitKind::Http && task.httpAwaiter && task.httpAwaiter->wait)
        task.httpAwaiter->wait->state->waiting = false;
    if (task.kind == WaitKind::Http && !task.httpDone && httpCancel) httpCancel(task.httpId);
    task.kind = WaitKind::None;
    task.condition = nullptr;
    ++sweepBlock;
    task.root = Routine<>();  // destroys the coroutine frames, nested ones included
    --sweepBlock;
}

void RoutineScheduler::Sweep() {
    if (sweepBlock > 0) return;
    std::erase_if(tasks, [](const std::unique_ptr<Task>& t) { return t->dead; });
}

void RoutineScheduler::Stop(RoutineId id) {
    for (auto& task : tasks) {
        if (task->id != id || task->dead) continue;
        // A coroutine cannot be destroyed while it executes, so it is only flagged here and Run
        // kills it once it suspends or ends.
        if (task->running > 0) {
            task->cancelled = true;
        } else {
            Kill(*task);
        }
    }
    Sweep();
}

void RoutineScheduler::StopAll(const Component* owner) {
    // The size is read on each pass because destroying a frame may run code that starts a routine
    // and so adds to the vector.
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        Task& task = *tasks[i];
        if (task.owner != owner || task.dead) continue;
        if (task.running > 0) {
            task.cancelled = true;
        } else {
            Kill(task);
        }
    }
    Sweep();
}

// A routine stopped from within counts as ended at once, though its frame lives until it next
// suspends.
bool RoutineScheduler::IsRunning(RoutineId id) const {
    return std::any_of(tasks.begin(), tasks.end(),
                       [&](const auto& t) { return t->id == id && !t->dead && !t->cancelled; });
}

std::size_t RoutineScheduler::CountFor(const Component* owner) const {
    return static_cast<std::size_t>(std::count_if(tasks.begin(), tasks.end(), [&](const auto& t) {
        return t->owner == owner && !t->dead && !t->cancelled;
    }));
}

std::size_t RoutineScheduler::Count() const {
    return static_cast<std::size_t>(
        std::count_if(tasks.begin(), tasks.end(), [](const auto& t) { return !t->dead && !t->cancelled; }));
}

// readyFrame is the frame of the wait plus one, so a wait of 0 seconds begun in frame 10 ends in
// frame 11 at the earliest. An HTTP wait has no such check and needs only its answer.
bool RoutineScheduler::Ready(const Task& task) const {
    if (task.dead || task.cancelled || task.running > 0) return false;
    switch (task.kind) {
        case WaitKind::ScaledTick:
            return task.readyFrame <= clock.FrameCount() && clock.ScaledNow() >= task.tick;
        case WaitKind::UnscaledTick:
            return task.readyFrame <= clock.FrameCount() && clock.UnscaledNow() >= task.tick;
        case WaitKind::Frame:
            return task.readyFrame <= clock.FrameCount();
        case WaitKind::Condition:
            return task.readyFrame <= clock.FrameCount() && task.condition && task.condition();
        case WaitKind::Http:
            return task.httpDone;
        case WaitKind::None:
            return false;
    }
    return false;
}

void RoutineScheduler::ResumeReady() {
    // Routines started during this step wait at least until the next frame.
    std::size_t count = tasks.size();
    // With nothing erased, index i keeps pointing at the same task; Ready skips the dead ones.
    ++sweepBlock;
    for (std::size_t i = 0; i < count && i < tasks.size(); ++i) {
        Task& task = *tasks[i];
        if (Ready(task)) Run(task);
    }
    --sweepBlock;
    Sweep();
}

void RoutineScheduler::DeliverHttp(HttpRequestId id, HttpResponse response) {
    for (auto& task : tasks) {
        // Dead, answered and unrelated tasks are passed over, so a late or second answer is
        // dropped.
        if (task->dead || task->kind != WaitKind::Http || task->httpId != id || task->httpDone) continue;
        task->httpAwaiter->response = std::move(response);
        task->httpDone = true;
        if (task->httpAwaiter->wait) task->httpAwaiter->wait->state->waiting = false;
        return;
    }
}

void RoutineScheduler::StopWaitingHttp(HttpRequestId id) {
    for (auto& task : tasks) {
        if (task->dead || task->kind != WaitKind::Http || task->httpId != id || task->httpDone) continue;
        if (httpCancel) httpCancel(id);
        HttpResponse stopped;
        stopped.connectionError = true;
        stopped.stopped = true;
        stopped.error = "stopped waiting for the answer";
        // Delivered like a real answer, so the routine resumes and can react instead of being
        // destroyed.
        DeliverHttp(id, std::move(stopped));
        return;
    }
}

RoutineScheduler::Task* RoutineScheduler::BeginSuspend(std::coroutine_handle<> h) {
    if (!current) {
        Log::Error("A routine waited without being started by its component");
        return nullptr;
    }
    // The handle may belong to a nested routine, so Run resumes this leaf and not the root.
    current->leaf = h;
    current->readyFrame = clock.FrameCount() + 1;
    return current;
}

void RoutineScheduler::SuspendOnScaledTick(std::coroutine_handle<> h, std::int64_t tick) {
    if (Task* t = BeginSuspend(h)) {
        t->kind = WaitKind::ScaledTick;
        t->tick = tick;
    }
}

void RoutineScheduler::SuspendOnUnscaledTick(std::coroutine_handle<> h, std::int64_t tick) {
    if (Task* t = BeginSuspend(h)) {
        t->kind = WaitKind::UnscaledTick;
        t->tick = tick;
    }
}

void RoutineScheduler::SuspendOnFrame(std::coroutine_handle<> h) {
    if (Task* t = BeginSuspend(h)) t->kind = WaitKind::Frame;
}

void RoutineScheduler::SuspendOnCondition(std::coroutine_handle<> h, std::function<bool()> condition) {
    if (Task* t = BeginSuspend(h)) {
        t->kind = WaitKind::Condition;
        t->condition = std::move(condition);
    }
}

void RoutineScheduler::SuspendOnHttp(std::coroutine_handle<> h, HttpAwaiter& awaiter) {
    Task* t = BeginSuspend(h);
    if (!t) return;
    t->kind = WaitKind::Http;
    t->httpAwaiter = &awaiter;
    t->httpDone = false;
    t->httpId = httpStart ? httpStart(awaiter.request) : 0;
    // No request was started, so the failed answer is filled in here and the routine goes on at
    // the next ResumeReady instead of waiting without end.
    if (t->httpId == 0) {
        awaiter.response.connectionError = true;
        awaiter.response.error = "no HTTP client";
        t->httpDone = true;
    }
    if (awaiter.wait) {
        awaiter.wait->state->id = t->httpId;
        awaiter.wait->state->waiting = !t->httpDone;
    }
}

// --- Awaitables ------------------------------------------------------------------------------

namespace {
RoutineScheduler& Scheduler() {
    return Engine::Current().Routines();
}
}  // namespace

void HttpWait::Stop() const {
    if (state->waiting) Scheduler().StopWaitingHttp(state->id);
}

void WaitSeconds::await_suspend(std::coroutine_handle<> h) const {
    auto& s = Scheduler();
    // The target is counted from the moment of the wait, so lateness in resuming is not made up by
    // the next wait. WaitScaledTicks takes an absolute tick and does not add up such delays.
    s.SuspendOnScaledTick(h, s.GetClock().ScaledNow() + Clock::SecondsToTicks(seconds));
}

void WaitRealSeconds::await_suspend(std::coroutine_handle<> h) const {
    auto& s = Scheduler();
    s.SuspendOnUnscaledTick(h, s.GetClock().UnscaledNow() + Clock::SecondsToTicks(seconds));
}

void WaitScaledTicks::await_suspend(std::coroutine_handle<> h) const {
    Scheduler().SuspendOnScaledTick(h, tick);
}

void WaitNextFrame::await_suspend(std::coroutine_handle<> h) const {
    Scheduler().SuspendOnFrame(h);
}

void WaitCondition::await_suspend(std::coroutine_handle<> h) const {
    Scheduler().SuspendOnCondition(h, condition);
}

void HttpAwaiter::await_suspend(std::coroutine_handle<> h) {
    // The scheduler keeps the address of this awaiter and writes the response into it, so it must
    // stay in place until the routine resumes.
    Scheduler().SuspendOnHttp(h, *this);
}

}  // namespace kf
