/*
 * Pins down the rules the engine keeps for frame order, object lifetime, lookups, positions and
 * taps, by building small scenes in code and running them one frame at a time. Recorder components
 * write their callbacks into one shared journal, which the tests compare with exact lists, so the
 * order counts as much as the content. Clearing the journal between steps isolates a single frame.
 * Starts, updates, removals and queued pointer input are worked through inside Step, so a test has
 * to step before it checks their effect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "TestScreens.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/ui/Button.h"
#include "platform/core/ui/Canvas.h"
#include "platform/core/ui/Label.h"
#include "platform/core/ui/ScrollArea.h"

namespace kf {
namespace {

// Shared by all the tests of this file, so an entry left by one would show up in the next if the
// fixture did not clear it. Entries have the form "Name.event".
std::vector<std::string> journal;

// Writes every callback it gets into the journal, tagged with its object's name.
class Recorder : public Component {
  public:
    void Created() override { journal.push_back(Obj().Name() + ".created"); }
    void Start() override { journal.push_back(Obj().Name() + ".start"); }
    void Update() override { journal.push_back(Obj().Name() + ".update"); }
    void Removed() override { journal.push_back(Obj().Name() + ".removed"); }
    void OnTap() override { journal.push_back(Obj().Name() + ".tap"); }
    // Lets an object that is no button be hit by the pointer; the world block in the tap test
    // depends on it.
    bool ReceivesTaps() const override { return true; }
};

// A controller with a "current instance" static, as the game's controllers have.
class Controller : public Component {
  public:
    // Reads as the instance belonging to whichever engine is current, and as null when that engine
    // has none or its object is gone.
    static CurrentInstance<Controller> current;
    void Created() override { current = this; }
    // Notes which engine is current while the frame runs, which cannot be seen from outside once
    // Step has returned.
    void Update() override { ranIn = &Engine::Current(); }
    Engine* ranIn = nullptr;
};
CurrentInstance<Controller> Controller::current;

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        journal.clear();
        ComponentRegistry::Register<Recorder>("Recorder");
        ComponentRegistry::Register<Controller>("Controller");
    }
};

TEST_F(EngineTest, FrameRunsStartsBeforeUpdatesAndRemovesAtTheEnd) {
    Engine engine;
    Object& a = engine.CreateObject("A");
    a.AddComponent<Recorder>();
    Object& b = engine.CreateObject("B");
    b.AddComponent<Recorder>();
    // Created runs inside AddComponent, before a frame has passed; Start waits for the next Step.
    EXPECT_EQ(journal, (std::vector<std::string>{"A.created", "B.created"}));
    journal.clear();

    engine.Step(test::FRAME);
    // All starts come before the first update, so a component's Update can count on its neighbours
    // having started.
    EXPECT_EQ(journal, (std::vector<std::string>{"A.start", "B.start", "A.update", "B.update"}));
    journal.clear();

    Ref<Object> refA(&a);
    // Destroy only marks the object. Lookups stop finding it at once, but handles and plain
    // pointers stay good until the end of the next Step.
    engine.Destroy(&a);
    EXPECT_TRUE(refA);                     // still there until the end of the frame
    EXPECT_EQ(engine.Find("A"), nullptr);  // but no longer found
    engine.Step(test::FRAME);
    EXPECT_FALSE(refA);
    // A was marked before the frame began, so it gets no update in it, and its removal comes after
    // B's update.
    EXPECT_EQ(journal, (std::vector<std::string>{"B.update", "A.removed"}));
}

TEST_F(EngineTest, ComponentMadeDuringUpdateStartsNextFrame) {
    Engine engine;
    struct Spawner : Component {
        bool done = false;
        void Update() override {
            // Update runs every frame, so without this guard a second Late would be made in the
            // second frame and add its own entry to the journal.
            if (done) return;
            done = true;
            GetEngineRef().CreateObject("Late").AddComponent<Recorder>();
        }
        Engine& GetEngineRef() { return Obj().GetEngine(); }
    };
    engine.CreateObject("S").AddComponent<Spawner>();
    engine.Step(test::FRAME);
    // Late was made while updates were running, so this frame neither starts nor updates it. In
    // the next one it gets its Start and then its first Update.
    EXPECT_EQ(journal, (std::vector<std::string>{"Late.created"}));
    journal.clear();
    engine.Step(test::FRAME);
    EXPECT_EQ(journal, (std::vector<std::string>{"Late.start", "Late.update"}));
}

// Components without an Update of their own leave the engine's update list; the others must keep
// their creation order through that, also those made later, those skipped while hidden or
// disabled, and those whose neighbours were removed.
TEST_F(EngineTest, UpdatesKeepCreationOrderAsComponentsWithoutUpdateLeave) {
    Engine engine;
    struct Quiet : Component {
        void Start() override { journal.push_back(Obj().Name() + ".start"); }
    };
    struct Spawner : Component {
        int frames = 0;
        void Update() override {
            // Late appears in the second frame, after Quiet components have had a frame in which
            // to leave the update list. That puts an addition right on top of the removals.
            if (++frames == 2) Obj().GetEngine().CreateObject("Late").AddComponent<Recorder>();
        }
    };
    // A carries two components that both log their start under the same name, which is why
    // "A.start" appears twice in the first frame.
    Object& a = engine.CreateObject("A");
    a.AddComponent<Quiet>();
    a.AddComponent<Recorder>();
    engine.CreateObject("Q1").AddComponent<Quiet>();
    Object& b = engine.CreateObject("B");
    Recorder& bRecorder = b.AddComponent<Recorder>();
    engine.CreateObject("Q2").AddComponent<Quiet>();
    Object& hidden = engine.CreateObject("Hidden");
    hidden.AddComponent<Recorder>();
    hidden.SetActive(false);
    engine.CreateObject("S").AddComponent<Spawner>();
    Object& c = engine.CreateObject("C");
    c.AddComponent<Recorder>();
    journal.clear();

    engine.Step(test::FRAME);
    // Quiet components still get their Start in creation order. Hidden gets nothing while
    // inactive, and the Spawner runs between B and C without logging.
    EXPECT_EQ(journal, (std::vector<std::string>{"A.start", "A.start", "Q1.start", "B.start", "Q2.start",
                                                 "C.start", "A.update", "B.update", "C.update"}));
    journal.clear();
    bRecorder.SetEnabled(false);
    engine.Step(test::FRAME);  // the spawner makes Late
    // Late.created stands between A and C because the Spawner was made before C and creates Late
    // in the middle of the update pass. B is disabled and skipped.
    EXPECT_EQ(journal, (std::vector<std::string>{"A.update", "Late.created", "C.update"}));
    journal.clear();
    bRecorder.SetEnabled(true);
    hidden.SetActive(true);
    engine.Destroy(&a);
    engine.Step(test::FRAME);
    // Hidden gets the Start it missed, ahead of Late, which was made after it. B and Hidden return
    // to their old places before C instead of moving to the end, and A, already marked, is just
    // removed.
    EXPECT_EQ(journal, (std::vector<std::string>{"Hidden.start", "Late.start", "B.update", "Hidden.update",
                                                 "C.update", "Late.update", "A.removed"}));
    journal.clear();
    engine.Step(test::FRAME);
    EXPECT_EQ(journal, (std::vector<std::string>{"B.update", "Hidden.update", "C.update", "Late.update"}));
}

TEST_F(EngineTest, WeakStaticReadsNullOnceItsObjectIsGone) {
    Engine engine;
    Object& o = engine.CreateObject("AI");
    o.AddComponent<Controller>();
    ASSERT_TRUE(Controller::current);
    // The static is never reset by hand: it goes null by itself when the object is removed in the
    // following frame.
    engine.Destroy(&o);
    engine.Step(test::FRAME);
    EXPECT_FALSE(Controller::current);
    EXPECT_EQ(Controller::current.Get(), nullptr);
}

TEST_F(EngineTest, EnginesKeepTheirOwnCurrentInstancesAndGoInAnyOrder) {
    auto a = std::make_unique<Engine>();
    Controller& inA = a->CreateObject("C").AddComponent<Controller>();
    // Making an engine makes it the current one, so the static now looks at b, which has no
    // controller yet.
    auto b = std::make_unique<Engine>();  // now current
    EXPECT_EQ(Controller::current.Get(), nullptr) << "b does not see a's controller";
    Controller& inB = b->CreateObject("C").AddComponent<Controller>();
    EXPECT_EQ(Controller::current.Get(), &inB);

    // While an engine runs its frame it is the current one, and sees its own instance.
    a->Step(test::FRAME);
    // Step made a current for the length of its frame and then put b back, as the next line shows.
    EXPECT_EQ(inA.ranIn, a.get());
    EXPECT_EQ(&Engine::Current(), b.get());
    auto c = std::make_unique<Engine>();
    EXPECT_FALSE(Controller::current);

    // Out of order: the current engine never points at one that has gone.
    b.reset();
    // b was not the current engine when it went, so c stays current.
    EXPECT_EQ(&Engine::Current(), c.get());
    c.reset();
    // With c gone the next choice would have been b, but it no longer exists, so the current
    // engine falls back to a. Its controller was kept all along and can be read again.
    EXPECT_EQ(&Engine::Current(), a.get());
    EXPECT_EQ(Controller::current.Get(), &inA);
    a.reset();
    // With no engine left, reading the static must still work and give null.
    EXPECT_FALSE(Engine::HasCurrent());
    EXPECT_EQ(Controller::current.Get(), nullptr);
}

TEST_F(EngineTest, HiddenObjectsAreSkippedByLookupsAndUpdates) {
    Engine engine;
    Object& parent = engine.CreateObject("Parent");
    Object& child = engine.CreateObject("Child", &parent);
    child.SetTag("T");
    child.AddComponent<Recorder>();
    // Only the parent is switched off. The child's own flag is untouched, yet it counts as hidden,
    // and it comes back as soon as the parent does.
    parent.SetActive(false);
    journal.clear();
    engine.Step(test::FRAME);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(engine.Find("Parent/Child"), nullptr);
    // The second argument asks for hidden objects too.
    EXPECT_EQ(engine.Find("Parent/Child", true), &child);
    EXPECT_TRUE(engine.FindAllWithTag("T").empty());
    parent.SetActive(true);
    EXPECT_EQ(engine.Find("Parent/Child"), &child);
    EXPECT_EQ(engine.FindAllWithTag("T").size(), 1u);
}

TEST_F(EngineTest, ChildPositionsFollowTheirParent) {
    Engine engine;
    Object& parent = engine.CreateObject("P");
    parent.SetLocalPosition({2, 3, 0});
    Object& child = engine.CreateObject("C", &parent);
    child.SetLocalPosition({1, 1, 0});
    EXPECT_EQ(child.Position(), (Vec3{3, 4, 0}));
    Object& other = engine.CreateObject("O");
    other.SetLocalPosition({10, 0, 0});
    child.SetParent(&other);  // keeps its world position
    EXPECT_EQ(child.Position(), (Vec3{3, 4, 0}));
    // World (3, 4) seen from the new parent at (10, 0) is (3 - 10, 4 - 0), or (-7, 4).
    EXPECT_EQ(child.LocalPosition(), (Vec3{-7, 4, 0}));

    // A turned parent turns its children about itself, and its turn adds to theirs.
    other.SetRotation(90);
    child.SetRotation(15);
    // A quarter turn takes the offset (-7, 4) to (-4, -7); adding the parent's (10, 0) gives (6,
    // -7).
    EXPECT_NEAR(child.Position().x, 6.0f, 1e-4f);
    EXPECT_NEAR(child.Position().y, -7.0f, 1e-4f);
    EXPECT_FLOAT_EQ(child.WorldRotation(), 105.0f);
    child.SetPosition({10, 2, 0});
    // Setting a world position has to undo the parent's turn: (10, 2) is (0, 2) away from the
    // parent, and turning that back by 90 degrees gives (2, 0).
    EXPECT_NEAR(child.LocalPosition().x, 2.0f, 1e-4f);
    EXPECT_NEAR(child.LocalPosition().y, 0.0f, 1e-4f);
}

TEST_F(EngineTest, RemovingAParentRemovesItsChildrenAndTheirHandles) {
    Engine engine;
    Object& parent = engine.CreateObject("P");
    Object& child = engine.CreateObject("C", &parent);
    child.AddComponent<Recorder>();
    // A handle to a component rather than an object. It has to go null as well, although just the
    // parent of its object is destroyed.
    Ref<Recorder> rec(child.GetComponent<Recorder>());
    engine.Destroy(&parent);
    engine.Step(test::FRAME);
    EXPECT_FALSE(rec);
    EXPECT_TRUE(engine.Objects().empty());
}

TEST_F(EngineTest, TapsReachButtonsAndWorldObjectsAndSkipDisabledButtons) {
    Engine engine;
    int clicks = 0;
    Object& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    Object& buttonObject = engine.CreateObject("Button", &canvas);
    buttonObject.SetLocalPosition({100, 100, 0});
    buttonObject.SetSize({100, 100});
    auto& button = buttonObject.AddComponent<Button>();
    button.AddListener([&] { ++clicks; });

    Object& block = engine.CreateObject("Block");
    block.SetLocalPosition({500, 500, 0});  // no camera: world units are canvas units
    block.SetSize({50, 50});
    block.AddComponent<Recorder>();
    journal.clear();

    // The button is 100 wide around (100, 100), so it reaches from 50 to 150 and this point is off
    // centre but inside.
    engine.GetInput().QueuePointerDown({110, 90});
    engine.GetInput().QueuePointerUp({110, 90});
    engine.Step(test::FRAME);
    EXPECT_EQ(clicks, 1);

    engine.GetInput().QueuePointerDown({510, 510});
    engine.GetInput().QueuePointerUp({510, 510});
    engine.Step(test::FRAME);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "Block.tap"), 1);

    button.interactable = false;
    // Tap returns true even though the disabled button ignores it, so its result does not say that
    // a listener ran. The unchanged count does.
    EXPECT_TRUE(engine.Tap(buttonObject));
    EXPECT_EQ(clicks, 1);

    // A press that slides off the button before release is no click.
    button.interactable = true;
    engine.GetInput().QueuePointerDown({110, 90});
    // The release lands outside both the button and the block.
    engine.GetInput().QueuePointerUp({400, 400});
    engine.Step(test::FRAME);
    EXPECT_EQ(clicks, 1);
}

// A row scrolled out of its list is not drawn where it now stands, so a tap there reaches the
// control that is drawn there instead.
TEST_F(EngineTest, ControlsScrolledOutOfTheirListTakeNoTaps) {
    Engine engine;
    std::vector<std::string> clicked;
    Object& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    auto button = [&](const char* name, Object* parent, Vec3 at) {
        Object& o = engine.CreateObject(name, parent);
        o.SetLocalPosition(at);
        o.SetSize({100, 100});
        // The name is captured by value, since the parameter is gone by the time the listener
        // runs; the clicked list outlives the listeners and is captured by reference.
        o.AddComponent<Button>().AddListener([&clicked, name] { clicked.push_back(name); });
    };
    button("Back", &canvas, {500, 700, 0});
    Object& list = engine.CreateObject("List", &canvas);
    // Centred at y 400 and 400 high, the window covers 200 to 600. Back, at 700, lies outside it,
    // and the offset of 300 moves Row from 400 to 700, right onto Back.
    list.SetLocalPosition({500, 400, 0});
    list.SetSize({400, 400});
    Object& content = engine.CreateObject("Content", &list);
    content.SetSize({100, 1000});
    auto& area = list.AddComponent<ScrollArea>();
    button("Row", &content, {0, 0, 0});
    // The row scrolls up under the back button, above the list's window.
    area.SetOffset({0, 300});
    for (Vec2 at : {Vec2{500, 700}, Vec2{500, 400}}) {
        engine.GetInput().QueuePointerDown(at);
        engine.GetInput().QueuePointerUp(at);
        engine.Step(test::FRAME);
    }
    // The first tap reaches Back although Row stands at the same place, and the second finds
    // nothing where Row used to be.
    EXPECT_EQ(clicked, std::vector<std::string>{"Back"});
    // Scrolling back shows that Row was left out because of where it stood and can still be
    // clicked inside the window.
    area.SetOffset({0, 0});
    engine.GetInput().QueuePointerDown({500, 400});
    engine.GetInput().QueuePointerUp({500, 400});
    engine.Step(test::FRAME);
    EXPECT_EQ(clicked, (std::vector<std::string>{"Back", "Row"}));
}

}  // namespace
}  // namespace kf
