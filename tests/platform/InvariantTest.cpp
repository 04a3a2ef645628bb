// The engine's invariant checks stop the program at the fault, in the builds that have them on.

#include <gtest/gtest.h>

#include <memory>

#include "TestScreens.h"
#include "platform/core/Assert.h"
#include "platform/core/Engine.h"

namespace kf {
namespace {

struct Idle : Component {};

Routine<> Forever() {
    while (true)
        co_await NextFrame();
}

class InvariantTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running. With the checks off, the statements
        // below would not stop with the expected messages.
        if (!KF_ASSERTS_ON) GTEST_SKIP() << "invariant checks are off in this build";
        // This style runs the test binary afresh for each death statement instead of going on from
        // a bare fork, which matters if other threads are running.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

TEST_F(InvariantTest, FaultsStopAtOnceWithTheirReason) {
    // Each statement dies in a child process, so the cases after it still run. The step lets the
    // removal take effect before the Ref is followed.
    EXPECT_DEATH(
        {
            Engine engine;
            Ref<Object> gone(&engine.CreateObject("Gone"));
            engine.Destroy(gone.Get());
            engine.Step(test::FRAME);
            (void)gone->Name();
        },
        "a null or expired Ref was followed");

    // The routine never finishes by itself, so it is still waiting when its owner is deleted and
    // the step comes to resume it.
    EXPECT_DEATH(
        {
            Engine engine;
            auto owner = std::make_unique<Idle>();  // a component the engine does not hold
            engine.Routines().Start(owner.get(), Forever());
            owner.reset();
            engine.Step(test::FRAME);
        },
        "a routine was resumed after its owner ended");

    EXPECT_DEATH(
        {
            Value settings = Value::MakeObject();
            ComponentSettings read(settings, nullptr, "test");
            Idle idle;
            idle.ConfigureOnce(read);
            idle.ConfigureOnce(read);
        },
        "a component was configured twice");
}

}  // namespace
}  // namespace kf
