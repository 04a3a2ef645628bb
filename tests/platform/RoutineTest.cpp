/*
 * Drives coroutine routines through an engine stepped frame by frame, with no real time or
 * network, and checks in which frame and in what order they go on. A routine is started on a
 * component, runs at once to its first wait, and is then resumed by later frames until it returns,
 * fails, is stopped or loses its owner. Small coroutines write marks into lists that the tests
 * compare after a known number of frames of 1/60 s. HTTP waits go to a fake backend whose answers
 * a test queues by request id, so the order of requests within a test decides which id an answer
 * must carry.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestScreens.h"
#include "platform/core/Engine.h"
#include "platform/core/HttpAwait.h"
#include "platform/core/Log.h"

namespace kf {
namespace {

using test::FRAME;
using test::StepFrames;

// The component the routines run on; the order of its events is the order in which they went on.
struct Owner : Component {
    std::vector<std::string> events;
};

// The mark is taken by value so that the coroutine's frame keeps its own copy through the wait.
// The owner is a plain pointer, which holds because a routine ends with its owner.
Routine<> WaitThenMark(Owner* owner, double seconds, std::string mark) {
    co_await Wait(seconds);
    owner->events.push_back(mark);
}

Routine<> Child(Owner* owner) {
    owner->events.push_back("child-begin");
    co_await NextFrame();
    owner->events.push_back("child-end");
}

// Awaiting the child puts its marks between the parent's two, which shows that the parent goes on
// only after the child has returned.
Routine<> Parent(Owner* owner) {
    owner->events.push_back("parent-begin");
    co_await Child(owner);
    owner->events.push_back("parent-end");
}

TEST(RoutineTest, WaitEndsOnTheExactFrameOfGameTime) {
    Engine engine;
    auto& owner = engine.CreateObject("O").AddComponent<Owner>();
    owner.StartRoutine(WaitThenMark(&owner, 1.5, "done"));
    // 89 frames are about 1.483 s, one frame short of the wait.
    StepFrames(engine, 89);
    EXPECT_TRUE(owner.events.empty());
    StepFrames(engine, 1);  // 90 frames of 1/60 s are 1.5 s exactly
    EXPECT_EQ(owner.events, std::vector<std::string>{"done"});
}

TEST(RoutineTest, WaitStandsStillWhileTheTimeScaleIsZero) {
    Engine engine;
    auto& owner = engine.CreateObject("O").AddComponent<Owner>();
    owner.StartRoutine(WaitThenMark(&owner, 0.5, "done"));
    StepFrames(engine, 15);
    // A quarter of a second of the wait has passed here. The 600 frames at scale zero must add
    // nothing, so 15 more frames at scale one are still needed: 14 leave it waiting and the last
    // one ends it.
    engine.GetClockForWrite().SetTimeScale(0.0f);
    StepFrames(engine, 600);
    EXPECT_TRUE(owner.events.empty());
    engine.GetClockForWrite().SetTimeScale(1.0f);
    StepFrames(engine, 14);
    EXPECT_TRUE(owner.events.empty());
    StepFrames(engine, 1);
    EXPECT_EQ(owner.events, std::vector<std::string>{"done"});
}

TEST(RoutineTest, RoutinesEndWithTheirOwnerAndWhenStopped) {
    Engine engine;
    Object& o = engine.CreateObject("O");
    auto& owner = o.AddComponent<Owner>();
    // The log lives outside the owner so that it can still be read after the owner is destroyed.
    std::vector<std::string> outside;
    struct Probe {
        static Routine<> Run(std::vector<std::string>* log) {
            co_await Wait(0.1);
            log->push_back("ran");
        }
    };
    owner.StartRoutine(Probe::Run(&outside));
    // The routine is already waiting when it is stopped. Its 0.1 s would be over after 6 frames,
    // so 30 give it ample time to run by mistake.
    owner.StopRoutines();
    StepFrames(engine, 30);
    EXPECT_TRUE(outside.empty());

    // Stopping ends only what was running: the same owner takes a new routine, which this time
    // ends by the destruction of its object.
    owner.StartRoutine(Probe::Run(&outside));
    engine.Destroy(&o);
    StepFrames(engine, 30);
    EXPECT_TRUE(outside.empty());
    EXPECT_EQ(engine.Routines().Count(), 0u);
}

TEST(RoutineTest, NestedRoutineRunsInsideItsParent) {
    Engine engine;
    auto& owner = engine.CreateObject("O").AddComponent<Owner>();
    owner.StartRoutine(Parent(&owner));
    // No frame has been stepped yet: starting the parent runs it, and the child inside it, up to
    // the child's first wait.
    EXPECT_EQ(owner.events, (std::vector<std::string>{"parent-begin", "child-begin"}));
    // One frame is enough for both ends, as the parent goes on in the same frame in which its
    // child returns.
    StepFrames(engine, 1);
    EXPECT_EQ(owner.events,
              (std::vector<std::string>{"parent-begin", "child-begin", "child-end", "parent-end"}));
}

TEST(RoutineTest, InterleavedRoutinesResumeInStartOrder) {
    Engine engine;
    auto& owner = engine.CreateObject("O").AddComponent<Owner>();
    owner.StartRoutine(WaitThenMark(&owner, 0.5, "second"));
    owner.StartRoutine(WaitThenMark(&owner, 0.25, "first"));
    owner.StartRoutine(WaitThenMark(&owner, 0.5, "third"));
    // The 0.25 s wait ends in frame 15. Both 0.5 s waits end in frame 30, where the one started
    // earlier goes first.
    StepFrames(engine, 30);
    EXPECT_EQ(owner.events, (std::vector<std::string>{"first", "second", "third"}));
}

TEST(RoutineTest, RepeatingTimerKeepsItsBeat) {
    Engine engine;
    auto& owner = engine.CreateObject("O").AddComponent<Owner>();
    int calls = 0;
    // The first number is the delay before the first call, the second the time between calls, so
    // calls fall on frames 60, 90 and 120.
    owner.StartRepeating(1.0, 0.5, [&] { ++calls; });
    StepFrames(engine, 59);
    EXPECT_EQ(calls, 0);
    StepFrames(engine, 1);
    EXPECT_EQ(calls, 1);
    StepFrames(engine, 60);  // 2.0 s: calls at 1.0, 1.5 and 2.0
    EXPECT_EQ(calls, 3);
}

TEST(RoutineTest, WaitUntilChecksFromTheNextFrame) {
    Engine engine;
    auto& owner = engine.CreateObject("O").AddComponent<Owner>();
    // The condition holds from the start, yet the routine must not go on inside StartRoutine, only
    // in the next frame.
    bool flag = true;
    struct Probe {
        static Routine<> Run(Owner* o, bool* f) {
            co_await WaitUntil([f] { return *f; });
            o->events.push_back("met");
        }
    };
    owner.StartRoutine(Probe::Run(&owner, &flag));
    EXPECT_TRUE(owner.events.empty());
    StepFrames(engine, 1);
    EXPECT_EQ(owner.events.size(), 1u);
}

// A transport that answers when the test says so.
class FakeHttp : public HttpBackend {
  public:
    // Ids count up from 1 in the order of the requests. The tests rely on this when they write ids
    // as plain numbers.
    HttpRequestId Start(const HttpRequest& request) override {
        started.push_back(request);
        return ++last;
    }
    // Only notes the id, so a test can see which requests were given up and in what order.
    void Cancel(HttpRequestId id) override { cancelled.push_back(id); }
    // Hands over the queued answers and empties the queue, so each answer is delivered once.
    void Poll(std::vector<HttpCompletion>& completed) override {
        completed.insert(completed.end(), ready.begin(), ready.end());
        ready.clear();
    }
    std::size_t InFlight() const override { return started.size() - cancelled.size(); }
    std::vector<HttpRequest> started;
    std::vector<HttpRequestId> cancelled;
    std::vector<HttpCompletion> ready;
    HttpRequestId last = 0;
};

Routine<> Fetch(Owner* owner) {
    HttpResponse r = co_await Http::Send(HttpRequest::Get("https://127.0.0.1/x"));
    owner->events.push_back(std::to_string(r.status) + ":" + r.body);
}

TEST(RoutineTest, HttpAnswerResumesTheRoutineAndAGoneOwnerCancelsIt) {
    Engine engine;
    auto fake = std::make_unique<FakeHttp>();
    // The engine takes over the backend, so this plain pointer is kept to queue answers and read
    // the records while the engine lives.
    FakeHttp* http = fake.get();
    engine.SetHttpBackend(std::move(fake));
    Object& o = engine.CreateObject("O");
    auto& owner = o.AddComponent<Owner>();
    owner.StartRoutine(Fetch(&owner));
    ASSERT_EQ(http->started.size(), 1u);
    StepFrames(engine, 3);
    EXPECT_TRUE(owner.events.empty());
    // Id 1 is the request started above; its answer is picked up in the next frame.
    http->ready.push_back({1, {false, 200, "hi", ""}});
    StepFrames(engine, 1);
    EXPECT_EQ(owner.events, std::vector<std::string>{"200:hi"});

    owner.StartRoutine(Fetch(&owner));
    engine.Destroy(&o);
    StepFrames(engine, 1);
    // Only the second request is cancelled, since the first had its answer before the owner went.
    EXPECT_EQ(http->cancelled, std::vector<HttpRequestId>{2});
}

// The wait is passed by value, yet the tests stop it and ask about it through their own copy, so
// copies must stand for the same wait.
Routine<> FetchWithin(Owner* owner, HttpWait wait) {
    HttpResponse r = co_await Http::Send(HttpRequest::Get("https://127.0.0.1/x"), wait);
    owner->events.push_back(r.stopped ? "stopped" : std::to_string(r.status));
}

// A wait the sender stops ends as a failed connection at once and takes the request with it; a
// wait whose answer is in, or whose routine is gone, is stopped no more.
TEST(RoutineTest, AStoppedWaitCancelsItsRequestAndResumesAsAStoppedFailure) {
    Engine engine;
    auto fake = std::make_unique<FakeHttp>();
    FakeHttp* http = fake.get();
    engine.SetHttpBackend(std::move(fake));
    Object& o = engine.CreateObject("O");
    auto& owner = o.AddComponent<Owner>();

    HttpWait stopped;
    EXPECT_FALSE(stopped.Waiting());
    owner.StartRoutine(FetchWithin(&owner, stopped));
    EXPECT_TRUE(stopped.Waiting());
    StepFrames(engine, 2);
    stopped.Stop();
    EXPECT_FALSE(stopped.Waiting());
    // The request is cancelled inside Stop itself, while the routine hears of it only in the next
    // frame.
    EXPECT_EQ(http->cancelled, std::vector<HttpRequestId>{1});
    EXPECT_TRUE(owner.events.empty());  // it resumes in the frame's routine step
    StepFrames(engine, 1);
    EXPECT_EQ(owner.events, std::vector<std::string>{"stopped"});
    // A second Stop must not cancel the same request again.
    stopped.Stop();
    EXPECT_EQ(http->cancelled.size(), 1u);

    HttpWait answered;
    owner.StartRoutine(FetchWithin(&owner, answered));
    http->ready.push_back({2, {false, 200, "hi", ""}});
    StepFrames(engine, 1);
    EXPECT_FALSE(answered.Waiting());
    answered.Stop();
    EXPECT_EQ(http->cancelled.size(), 1u);
    EXPECT_EQ(owner.events.back(), "200");

    HttpWait orphaned;
    owner.StartRoutine(FetchWithin(&owner, orphaned));
    owner.StopRoutines();
    EXPECT_FALSE(orphaned.Waiting());
    // Stopping the routines cancels request 3 as it was still waiting; request 2 is absent because
    // it was answered.
    EXPECT_EQ(http->cancelled, (std::vector<HttpRequestId>{1, 3}));
    orphaned.Stop();
    EXPECT_EQ(http->cancelled.size(), 2u);
}

// Counts the routine frames alive: each frame holds one for as long as it exists.
struct FrameProbe {
    int* alive;
    // As a local of a coroutine it is destroyed with the frame, whether the routine returns or is
    // dropped in the middle of a wait, so the count falls in both cases.
    explicit FrameProbe(int* a) : alive(a) { ++*alive; }
    ~FrameProbe() { --*alive; }
};

struct Trace {
    std::vector<std::string> events;
    int alive = 0;
};

Routine<int> Leaf(Trace* t, int base) {
    FrameProbe p(&t->alive);
    co_await Wait(0.5);
    t->events.push_back("leaf");
    co_return base * 2;
}

// Turns the leaf's 42 (21 * 2) into the text "43", after a wait of its own that keeps this frame
// alive once the leaf's is gone.
Routine<std::string> Middle(Trace* t, int base) {
    FrameProbe p(&t->alive);
    int doubled = co_await Leaf(t, base);
    co_await Wait(0.5);
    t->events.push_back("middle");
    co_return std::to_string(doubled + 1);
}

Routine<> Top(Trace* t, int base) {
    FrameProbe p(&t->alive);
    std::string result = co_await Middle(t, base);
    t->events.push_back("top:" + result);
}

TEST(RoutineTest, NestedRoutinesHandValuesUpAndEndWithTheirOwnerAtAnyDepth) {
    struct Case {
        // The leaf goes on in frame 30 and the middle in frame 60, so removal after 15 frames
        // finds three routine frames alive and removal after 45 finds two.
        int framesBeforeRemoval;  // -1: the owner stays
        int aliveAtRemoval;
        std::vector<std::string> events;
    };
    for (const Case& c :
         {Case{-1, 0, {"leaf", "middle", "top:43"}}, Case{15, 3, {}},  // all three frames waiting in the leaf
          Case{45, 2, {"leaf"}}}) {  // the leaf has returned, the middle waits
        // Declared before the engine so that it is destroyed after it: a routine frame that goes
        // with the engine still counts down in here.
        Trace trace;
        Engine engine;
        Object& o = engine.CreateObject("O");
        o.AddComponent<Owner>().StartRoutine(Top(&trace, 21));
        EXPECT_EQ(trace.alive, 3);
        if (c.framesBeforeRemoval >= 0) {
            StepFrames(engine, c.framesBeforeRemoval);
            EXPECT_EQ(trace.alive, c.aliveAtRemoval);
            engine.Destroy(&o);
        }
        StepFrames(engine, 120);  // long past the end of every wait
        EXPECT_EQ(trace.events, c.events) << "removed after " << c.framesBeforeRemoval;
        EXPECT_EQ(trace.alive, 0) << "removed after " << c.framesBeforeRemoval;
        EXPECT_EQ(engine.Routines().Count(), 0u);
    }
}

// Waits a frame first, so the exception is thrown on resumption and not while the routine is being
// started.
Routine<int> Throws() {
    co_await NextFrame();
    throw std::runtime_error("no profile");
}

Routine<> Catches(std::vector<std::string>* log) {
    try {
        // The exception comes out of the co_await itself, so an ordinary try block around it
        // catches it.
        co_await Throws();
    } catch (const std::exception& e) {
        log->push_back(std::string("caught: ") + e.what());
    }
    (void)co_await Throws();  // not caught: ends this routine, and is logged
    log->push_back("not reached");
}

TEST(RoutineTest, AFailureReachesTheAwaitingRoutineAndALostOneIsLogged) {
    Log::SetEcho(false);
    // The log's functions are static and so shared with other tests. Errors left from before are
    // taken out first, or the count of one below could be wrong.
    Log::TakeErrors();
    Engine engine;
    auto& owner = engine.CreateObject("O").AddComponent<Owner>();
    std::vector<std::string> log;
    owner.StartRoutine(Catches(&log));
    // The first failure comes in frame 1 and is caught, the second call then waits and fails in
    // frame 2, and the third frame is to spare.
    StepFrames(engine, 3);
    EXPECT_EQ(log, std::vector<std::string>{"caught: no profile"});
    auto errors = Log::TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("no profile"), std::string::npos);
    EXPECT_EQ(engine.Routines().Count(), 0u);
    Log::SetEcho(true);
}

// The address is taken by value, so the coroutine's frame owns it and does not depend on the
// caller's temporary.
Routine<int> StatusOf(std::string url) {
    HttpResponse r = co_await Http::Send(HttpRequest::Get(url));
    co_return r.status;
}

Routine<> FetchStatus(Owner* owner) {
    int status = co_await StatusOf("https://127.0.0.1/y");
    owner->events.push_back("status " + std::to_string(status));
}

TEST(RoutineTest, AnHttpAnswerIsAwaitedInsideARoutineWithAResult) {
    Engine engine;
    auto fake = std::make_unique<FakeHttp>();
    FakeHttp* http = fake.get();
    engine.SetHttpBackend(std::move(fake));
    auto& owner = engine.CreateObject("O").AddComponent<Owner>();
    owner.StartRoutine(FetchStatus(&owner));
    // The request is already out before any frame, although it is sent two routines deep.
    ASSERT_EQ(http->started.size(), 1u);
    EXPECT_EQ(http->started[0].url, "https://127.0.0.1/y");
    http->ready.push_back({1, {false, 404, "", ""}});
    // One frame carries the answer through both routines: the inner one returns 404 and the outer
    // one writes its mark.
    StepFrames(engine, 1);
    EXPECT_EQ(owner.events, std::vector<std::string>{"status 404"});
}

}  // namespace
}  // namespace kf
