#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestScreens.h"
#include "platform/core/Engine.h"

namespace kf {
namespace {

using test::FRAME;
using test::StepFrames;

struct Owner : Component {
    std::vector<std::string> events;
};

Routine WaitThenMark(Owner* owner, double seconds, std::string mark) {
    co_await Wait(seconds);
    owner->events.push_back(mark);
}

Routine Child(Owner* owner) {
    owner->events.push_back("child-begin");
    co_await NextFrame();
    owner->events.push_back("child-end");
}

Routine Parent(Owner* owner) {
    owner->events.push_back("parent-begin");
    co_await Child(owner);
    owner->events.push_back("parent-end");
}

TEST(RoutineTest, WaitEndsOnTheExactFrameOfGameTime) {
    Engine engine;
    auto& owner = engine.CreateObject("O").AddComponent<Owner>();
    owner.StartRoutine(WaitThenMark(&owner, 1.5, "done"));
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
    std::vector<std::string> outside;
    struct Probe {
        static Routine Run(std::vector<std::string>* log) {
            co_await Wait(0.1);
            log->push_back("ran");
        }
    };
    owner.StartRoutine(Probe::Run(&outside));
    owner.StopRoutines();
    StepFrames(engine, 30);
    EXPECT_TRUE(outside.empty());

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
    EXPECT_EQ(owner.events, (std::vector<std::string>{"parent-begin", "child-begin"}));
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
    StepFrames(engine, 30);
    EXPECT_EQ(owner.events, (std::vector<std::string>{"first", "second", "third"}));
}

TEST(RoutineTest, RepeatingTimerKeepsItsBeat) {
    Engine engine;
    auto& owner = engine.CreateObject("O").AddComponent<Owner>();
    int calls = 0;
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
    bool flag = true;
    struct Probe {
        static Routine Run(Owner* o, bool* f) {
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
    HttpRequestId Start(const HttpRequest& request) override {
        started.push_back(request);
        return ++last;
    }
    void Cancel(HttpRequestId id) override { cancelled.push_back(id); }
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

Routine Fetch(Owner* owner) {
    HttpResponse r = co_await Http::Send(HttpRequest::Get("https://127.0.0.1/x"));
    owner->events.push_back(std::to_string(r.status) + ":" + r.body);
}

TEST(RoutineTest, HttpAnswerResumesTheRoutineAndAGoneOwnerCancelsIt) {
    Engine engine;
    auto fake = std::make_unique<FakeHttp>();
    FakeHttp* http = fake.get();
    engine.SetHttpBackend(std::move(fake));
    Object& o = engine.CreateObject("O");
    auto& owner = o.AddComponent<Owner>();
    owner.StartRoutine(Fetch(&owner));
    ASSERT_EQ(http->started.size(), 1u);
    StepFrames(engine, 3);
    EXPECT_TRUE(owner.events.empty());
    http->ready.push_back({1, {false, 200, "hi", ""}});
    StepFrames(engine, 1);
    EXPECT_EQ(owner.events, std::vector<std::string>{"200:hi"});

    owner.StartRoutine(Fetch(&owner));
    engine.Destroy(&o);
    StepFrames(engine, 1);
    EXPECT_EQ(http->cancelled, std::vector<HttpRequestId>{2});
}

}  // namespace
}  // namespace kf
