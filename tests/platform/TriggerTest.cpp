#include <gtest/gtest.h>

#include <map>
#include <string>

#include "TestScreens.h"
#include "platform/core/Collider.h"
#include "platform/core/Engine.h"

namespace kf {
namespace {

using test::FRAME;

struct ContactCounter : Component {
    std::map<std::string, int> touches;
    void OnTriggerEnter(Object& other) override { ++touches[other.Name()]; }
};

// Block-sized trigger areas: one unit tall so stacked blocks touch, narrower than a lane.
Object& MakeBlock(Engine& engine, const std::string& name, Vec3 at) {
    Object& o = engine.CreateObject(name);
    o.SetLocalPosition(at);
    auto& c = o.AddComponent<Collider>();
    c.size = {0.9f, 1.0f};
    c.isTrigger = true;
    o.AddComponent<ContactCounter>();
    return o;
}

TEST(TriggerTest, OneEventOnFirstTouchNoneWhileTouchingAnotherAfterSeparating) {
    Engine engine;
    Object& a = MakeBlock(engine, "A", {1, 1, 0});
    Object& b = MakeBlock(engine, "B", {1, 3, 0});
    auto* ca = a.GetComponent<ContactCounter>();
    auto* cb = b.GetComponent<ContactCounter>();
    engine.Step(FRAME);
    EXPECT_TRUE(ca->touches.empty());

    b.SetLocalPosition({1, 2, 0});  // stacked one unit apart: edges meet
    engine.Step(FRAME);
    EXPECT_EQ(ca->touches["B"], 1);
    EXPECT_EQ(cb->touches["A"], 1);
    engine.Step(FRAME);
    EXPECT_EQ(ca->touches["B"], 1);

    b.SetLocalPosition({1, 2.5f, 0});
    engine.Step(FRAME);
    b.SetLocalPosition({1, 1.5f, 0});
    engine.Step(FRAME);
    EXPECT_EQ(ca->touches["B"], 2);
}

TEST(TriggerTest, NeighbouringLanesNeverTouch) {
    Engine engine;
    Object& a = MakeBlock(engine, "A", {1, 1, 0});
    MakeBlock(engine, "B", {2, 1, 0});
    MakeBlock(engine, "C", {2, 2, 0});  // diagonal neighbour
    engine.Step(FRAME);
    EXPECT_TRUE(a.GetComponent<ContactCounter>()->touches.empty());
}

TEST(TriggerTest, TwoPlainBodiesGiveNoEventAndHiddenAreasDoNotTouch) {
    Engine engine;
    Object& a = MakeBlock(engine, "A", {1, 1, 0});
    Object& b = MakeBlock(engine, "B", {1, 1.5f, 0});
    a.GetComponent<Collider>()->isTrigger = false;
    b.GetComponent<Collider>()->isTrigger = false;
    engine.Step(FRAME);
    EXPECT_TRUE(a.GetComponent<ContactCounter>()->touches.empty());

    b.GetComponent<Collider>()->isTrigger = true;
    b.SetActive(false);
    engine.Step(FRAME);
    EXPECT_TRUE(a.GetComponent<ContactCounter>()->touches.empty());
    b.SetActive(true);
    engine.Step(FRAME);
    EXPECT_EQ(a.GetComponent<ContactCounter>()->touches["B"], 1);
}

// Frames in which nothing moves find no new contact, but what changes without moving is news: a
// body that becomes a trigger area, an area replaced by a new one in the same place, an area
// turned off for a frame and on again, an area that grows, one whose parent moves.
TEST(TriggerTest, ChangesOnAStillFieldStillGiveTheirEvents) {
    Engine engine;
    Object& a = MakeBlock(engine, "A", {1, 1, 0});
    Object& b = MakeBlock(engine, "B", {1, 2, 0});
    a.GetComponent<Collider>()->isTrigger = false;
    b.GetComponent<Collider>()->isTrigger = false;
    auto* ca = a.GetComponent<ContactCounter>();
    engine.Step(FRAME);
    engine.Step(FRAME);
    EXPECT_TRUE(ca->touches.empty());

    b.GetComponent<Collider>()->isTrigger = true;
    engine.Step(FRAME);
    EXPECT_EQ(ca->touches["B"], 1);
    engine.Step(FRAME);
    EXPECT_EQ(ca->touches["B"], 1);

    engine.Destroy(&b);
    engine.Step(FRAME);
    MakeBlock(engine, "B2", {1, 2, 0});
    engine.Step(FRAME);
    EXPECT_EQ(ca->touches["B2"], 1);
    EXPECT_EQ(engine.Triggers().ContactCount(), 1u);

    a.GetComponent<Collider>()->SetEnabled(false);
    engine.Step(FRAME);
    EXPECT_EQ(engine.Triggers().ContactCount(), 0u);
    a.GetComponent<Collider>()->SetEnabled(true);
    engine.Step(FRAME);
    engine.Step(FRAME);
    EXPECT_EQ(ca->touches["B2"], 2);

    // An area that grows, and one carried by its parent, reach A without moving themselves.
    Object& wide = MakeBlock(engine, "Wide", {3, 1, 0});
    Object& carrier = engine.CreateObject("Carrier");
    carrier.SetLocalPosition({1, 5, 0});
    Object& carried = MakeBlock(engine, "Carried", {1, 6, 0});
    carried.SetParent(&carrier);  // keeps its place: (1, 6) in the world
    engine.Step(FRAME);
    engine.Step(FRAME);
    EXPECT_EQ(ca->touches.count("Wide"), 0u);
    EXPECT_EQ(ca->touches.count("Carried"), 0u);
    wide.GetComponent<Collider>()->size = {3.2f, 1.0f};
    engine.Step(FRAME);
    EXPECT_EQ(ca->touches["Wide"], 1);
    carrier.SetLocalPosition({1, 1, 0});  // brings it to (1, 2), on A
    engine.Step(FRAME);
    EXPECT_EQ(ca->touches["Carried"], 1);
}

TEST(TriggerTest, AreaRemovedBeforeTheStepGivesNoEvent) {
    Engine engine;
    Object& a = MakeBlock(engine, "A", {1, 1, 0});
    Object& b = MakeBlock(engine, "B", {1, 2, 0});
    engine.Destroy(&b);
    engine.Step(FRAME);
    EXPECT_TRUE(a.GetComponent<ContactCounter>()->touches.empty());
    EXPECT_EQ(engine.Triggers().ColliderCount(), 1u);
}

}  // namespace
}  // namespace kf
