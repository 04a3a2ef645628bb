/*
 * Runs one engine frame in which a tap, a first start, a trigger contact, a waiting routine and a
 * removal all fall due, and checks the sequence they ran in. The probe's callbacks and the routine
 * append to one shared list, which is compared whole after the step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestScreens.h"
#include "platform/core/Collider.h"
#include "platform/core/Engine.h"

namespace kf {
namespace {

std::vector<std::string> order;

Routine<> MarkNextFrameThenRemove(Object* self) {
    co_await NextFrame();
    order.push_back("routine");
    self->GetEngine().Destroy(self);
}

// Logs each kind of callback once, so one frame shows the order of the work.
struct Probe : Component {
    void Start() override { order.push_back("start"); }
    void Update() override { order.push_back("update"); }
    void OnTap() override { order.push_back("input"); }
    bool ReceivesTaps() const override { return true; }
    void OnTriggerEnter(Object&) override { order.push_back("trigger"); }
    void Removed() override { order.push_back("removed"); }
};

TEST(FrameOrderTest, OneFrameRunsInputStartUpdateTriggersRoutinesRemovals) {
    Engine engine;
    Object& probe = engine.CreateObject("Probe");
    probe.SetLocalPosition({100, 100, 0});
    probe.SetSize({10, 10});
    probe.AddComponent<Collider>();
    auto& p = probe.AddComponent<Probe>();
    Object& other = engine.CreateObject("Other");
    // Half a unit above the probe's position and so within its 10 by 10 size, which makes the two
    // meet in this frame.
    other.SetLocalPosition({100, 100.5f, 0});
    auto& body = other.AddComponent<Collider>();
    body.isTrigger = false;
    p.StartRoutine(MarkNextFrameThenRemove(&probe));
    engine.GetInput().QueuePointerDown({100, 100});
    // Drops whatever setup may have logged, so the list holds the frame's work alone.
    order.clear();
    engine.Step(test::FRAME);
    EXPECT_EQ(order, (std::vector<std::string>{"input", "start", "update", "trigger", "routine", "removed"}));
}

}  // namespace
}  // namespace kf
