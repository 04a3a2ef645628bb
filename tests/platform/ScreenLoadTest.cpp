/*
 * Checks how an Engine turns JSON screen files into live objects, and how it refuses files that
 * are wrong. The tests write files into a temporary folder, load them by name, then look at the
 * objects, the logged errors and the name of the current screen. Small components registered by
 * the fixture read their settings in Configure and act in Created, which gives the tests something
 * to observe. The error log and the static call counters outlive a single test, so they are
 * emptied or zeroed before anything is counted.
 */
#include <gtest/gtest.h>

#include "TestScreens.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/ui/Animator.h"
#include "platform/core/ui/Button.h"
#include "platform/core/ui/Label.h"

namespace kf {
namespace {

// Holds on to a template named in its settings so a test can make copies later. Naming a template
// that does not exist makes the whole load fail, as the "NoTemplate" screen shows.
struct Maker : Component {
    TemplateRef block;
    void Configure(const ComponentSettings& s) override { block = s.Template("blockTemplate"); }
};

// Needs a score label and a field to play in, as the game-state controller does.
struct Scorer : Component {
    Required<Label> score;
    Required<Object> field;
    // Recorded inside Created because a check made after the load could not tell whether the
    // lookups were bound before Created or after it.
    bool boundBeforeCreated = false;
    void Configure(const ComponentSettings& s) override {
        // Configure only states the need; the handle is bound later, before Created. A screen may
        // give a path, such as "Panel/ScoreValue", and otherwise "ScoreValue" is sought. The
        // object found must also carry a Label.
        score = s.Require<Label>(s.String("scorePath", "ScoreValue"));
        field = s.Require<Object>("Field");
    }
    void Created() override { boundBeforeCreated = score && field; }
};

// Reads structures of its own two levels deep: a path of stops, each with an optional sign, a
// section of limits and a map of signs.
struct Route : Component {
    struct Stop {
        Vec2 at;
        float wait = 0.0f;
        std::string sign;
    };
    std::vector<Stop> stops;
    // Also serves as the fallback when "limits" is present without "slowest", so the value then
    // stays 0.
    float slowest = 0.0f;
    std::map<std::string, std::string> signs;  // names of stops to what their sign says
    void Configure(const ComponentSettings& s) override {
        // The keys of this map are free names, so none is reported as unread, but each value must
        // be a string: {"end": 5} fails as 'signs.end'.
        signs = s.StringMap("signs");
        // An absent section gives null and is no error, while one that is not an object fails the
        // load.
        if (const ComponentSettings* limits = s.Section("limits"))
            slowest = limits->Float("slowest", slowest);
        // Without "stops" the loop simply does not run. Each item carries its own place in the
        // list, so a bad key in the second one is reported as 'stops[1].wiat'.
        for (const ComponentSettings& item : s.Each("stops")) {
            Stop stop{item.Vec2Value("at"), item.Float("wait"), ""};
            // A stop without a sign keeps the empty text set above.
            if (const ComponentSettings* sign = item.Section("sign")) stop.sign = sign->String("text");
            stops.push_back(stop);
        }
    }
};

// Per-screen components that listen the two ways game code does: bound to themselves, and
// through a handle they keep; each also wires a button that survives every load.
struct BoundListener : Component {
    // Static because each load replaces the component, and the count has to carry on across
    // instances. A test zeroes it before counting.
    static inline int calls = 0;
    void Created() override {
        // Passing the component itself ties the listener to its life, so no handle is kept here.
        Obj().GetEngine().AddScreenLoadedListener(*this, [](const std::string&) { ++calls; });
        // Keeper comes from the "Home" screen and survives later loads, so "Home" must be loaded
        // before a screen holding this component.
        BindButton(Obj().GetEngine().Find("Keeper", true), *this, &BoundListener::Clicked);
    }
    void Clicked() { ++calls; }
};
struct HeldListener : Component {
    static inline int calls = 0;
    // Listening lasts as long as this member: when a load destroys the component, the handle goes
    // with it and the listener ends.
    Subscription subscription;
    void Created() override {
        subscription = Obj().GetEngine().AddScreenLoadedListener([](const std::string&) { ++calls; });
    }
};

// Gives each test a fresh folder holding two good screens, "Menu" and "Game", with the test
// components registered under the names the JSON uses as "type".
class ScreenLoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ComponentRegistry::Register<Maker>("Maker");
        ComponentRegistry::Register<Scorer>("Scorer");
        ComponentRegistry::Register<Route>("Route");
        ComponentRegistry::Register<BoundListener>("BoundListener");
        ComponentRegistry::Register<HeldListener>("HeldListener");
        // Many tests provoke errors on purpose; they are read back through TakeErrors instead of
        // being echoed.
        Log::SetEcho(false);
        // Throws away errors left by earlier tests, since later checks expect exact counts.
        Log::TakeErrors();
        screens.Write("Menu", R"({
          "objects": [
            {"name": "Music", "survive": true},
            {"name": "Title", "tag": "Heading", "position": [1, 2],
             "components": [{"type": "Label", "text": "Hello"}],
             "children": [{"name": "Sub", "active": false}]},
            {"name": "Factory", "components": [{"type": "Maker", "blockTemplate": "Block"}]}
          ],
          "templates": {
            "Block": {"tag": "Block", "components": [{"type": "Label", "text": "か"}]}
          }
        })");
        // Shares no object with "Menu", so whatever is still found from "Menu" after loading it
        // must have survived.
        screens.Write("Game", R"({"objects": [{"name": "Field"}]})");
    }
    // The echo setting belongs to Log, not to the fixture, so it would otherwise stay off for
    // tests that follow.
    void TearDown() override { Log::SetEcho(true); }
    test::TempScreens screens;
};

TEST_F(ScreenLoadTest, LoadsObjectsTemplatesAndKeepsSurvivors) {
    Engine engine({screens.Dir(), {}});
    int notified = 0;
    // The handle must be kept in a variable for the listener to stay. It is declared after the
    // counter it writes to, so it is destroyed first.
    Subscription subscription = engine.AddScreenLoadedListener([&](const std::string&) { ++notified; });
    ASSERT_TRUE(engine.LoadScreen("Menu"));
    EXPECT_EQ(engine.ScreenName(), "Menu");
    Object* title = engine.Find("Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Tag(), "Heading");
    EXPECT_EQ(title->GetComponent<Label>()->Text(), "Hello");
    // Sub is inactive, and the second argument lets the search find it all the same.
    EXPECT_EQ(engine.Find("Title/Sub", true)->ActiveSelf(), false);

    auto* maker = engine.Find("Factory")->GetComponent<Maker>();
    Object& copy = engine.Instantiate(maker->block);
    EXPECT_EQ(copy.Name(), "Block(Clone)");
    EXPECT_EQ(copy.Tag(), "Block");

    // Copied out now because maker belongs to "Menu" and must not be used once "Game" has replaced
    // it.
    TemplateRef kept = maker->block;
    // A Ref can tell whether its object is still alive, which a plain pointer could not.
    Ref<Object> music(engine.Find("Music"));
    ASSERT_TRUE(engine.LoadScreen("Game"));
    // One call for "Menu" and one for "Game".
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(engine.Find("Title"), nullptr);
    // The copy made at run time goes with its screen just as the objects from the file do.
    EXPECT_EQ(engine.FindWithTag("Block"), nullptr);
    EXPECT_TRUE(music);
    EXPECT_NE(engine.Find("Field"), nullptr);
    // The template outlives the screen that defined it.
    EXPECT_EQ(engine.Instantiate(kept).Name(), "Block(Clone)");
}

// Runs a table of bad screens against one engine. Each load must return false, log exactly one
// error that says where the fault lies, and leave the current screen in place.
TEST_F(ScreenLoadTest, BadScreensFailWithTheFileAndObjectNamed) {
    screens.Write("Unknown", R"({"objects": [{"name": "Panel", "components": [{"type": "Nope"}]}]})");
    screens.Write(
        "NoTemplate",
        R"({"objects": [{"name": "F", "components": [{"type": "Maker", "blockTemplate": "Gone"}]}]})");
    screens.Write("Broken", R"({"objects": [)");
    // The collider reads "trigger": a misspelt key would quietly leave the floor a trigger area.
    screens.Write("Unread", R"({"objects": [{"name": "Floor", "children": [{"name": "Edge",
      "components": [{"type": "Collider", "size": [10, 1], "isTrigger": false}]}]}]})");
    // No object uses this template, so the error shows that template settings are checked when the
    // screen loads, not first when a copy is made.
    screens.Write("UnreadInTemplate", R"({"objects": [], "templates": {"Block": {"components": [
      {"type": "Label", "text": "か", "fontsize": 40}]}}})");
    screens.Write("NoScore", R"({"objects": [{"name": "Field"},
      {"name": "Game", "components": [{"type": "Scorer"}]}]})");
    // ScoreValue exists here but has no Label, which must fail just as a missing object does.
    screens.Write("ScoreWithoutLabel", R"({"objects": [{"name": "Field"}, {"name": "ScoreValue"},
      {"name": "Game", "components": [{"type": "Scorer"}]}]})");
    // A template of the screen's own file is checked against the screen.
    screens.Write("TemplateNeedsField",
                  R"({"objects": [{"name": "ScoreValue", "components": [{"type": "Label"}]}],
      "templates": {"AI": {"components": [{"type": "Scorer"}]}}})");
    // A misspelt part of the file would quietly load an empty screen.
    screens.Write("MisspeltObjects", R"({"objcts": [{"name": "Field"}]})");
    screens.Write("IncludeNotAList", R"({"include": "Shared/Bits", "objects": []})");
    // Reached only through the include of "BadInclude", so the error must name this file and not
    // the one that asked for it.
    screens.Write("Shared/Bits", R"({"templates": {}, "tempaltes": {}})");
    screens.Write("BadInclude", R"({"include": ["Shared/Bits"], "objects": []})");
    Engine engine({screens.Dir(), {}});
    // A good screen has to be current first, or there would be nothing to show that a failed load
    // keeps it.
    ASSERT_TRUE(engine.LoadScreen("Game"));
    struct Case {
        const char* screen;
        const char* expected;
    };
    // The expected texts are fragments, matched anywhere in the message. "Missing" is never
    // written to disk, and the last name points outside the folder and is refused as a name.
    for (const Case& c :
         {Case{"MisspeltObjects", "MisspeltObjects.json: 'objcts' is not a part of a screen file"},
          Case{"IncludeNotAList", "IncludeNotAList.json: include must be a list of screen names"},
          Case{"BadInclude", "Shared/Bits.json: 'tempaltes' is not a part of a screen file"},
          Case{"Unknown", "Unknown.json: object 'Panel': unknown component 'Nope'"},
          Case{"NoTemplate", "template 'Gone'"}, Case{"Broken", "Broken.json"},
          Case{"Unread",
               "Unread.json: object 'Floor/Edge' component 'Collider': setting 'isTrigger' is not read"},
          Case{"UnreadInTemplate",
               "UnreadInTemplate.json: template 'Block': object 'Block' component 'Label': setting "
               "'fontsize'"},
          Case{"NoScore",
               "NoScore.json: object 'Game' component 'Scorer': requires 'ScoreValue' with a Label"},
          Case{"ScoreWithoutLabel", "requires 'ScoreValue' with a Label, which the screen does not have"},
          Case{"TemplateNeedsField",
               "template 'AI': object 'AI' component 'Scorer': requires 'Field', which"},
          Case{"Missing", "Missing.json: cannot be read"}, Case{"../etc/passwd", "not a screen"}}) {
        EXPECT_FALSE(engine.LoadScreen(c.screen)) << c.screen;
        auto errors = Log::TakeErrors();
        // An assertion and not an expectation, because the next line reads errors[0]. TakeErrors
        // also empties the log, so each case starts from zero.
        ASSERT_EQ(errors.size(), 1u) << c.screen;
        EXPECT_NE(errors[0].find(c.expected), std::string::npos) << errors[0];
        EXPECT_EQ(engine.ScreenName(), "Game");  // the old screen stays
    }
}

}  // namespace
}  // namespace kf

namespace kf {
namespace {

TEST_F(ScreenLoadTest, RequiredLookupsAreBoundBeforeCreatedAndCheckedOnEveryCopy) {
    // The label may sit deeper, named by a path; a first "Panel" without it does not count.
    screens.Write("Play", R"({"objects": [
      {"name": "Panel"},
      {"name": "Panel", "children": [{"name": "ScoreValue", "components": [{"type": "Label"}]}]},
      {"name": "Field"},
      {"name": "Game", "components": [{"type": "Scorer", "scorePath": "Panel/ScoreValue"}]}],
      "include": ["Shared"]})");
    // "Play" has no Board/Score, yet it loads: needs of an included template are left until a copy
    // is made, unlike those of a template in the screen's own file.
    screens.Write(
        "Shared",
        R"({"templates": {"Roaming": {"components": [{"type": "Scorer", "scorePath": "Board/Score"}]}}})");
    Engine engine({screens.Dir(), {}});
    // The message is evaluated only if the assertion fails, so front() is not called on the empty
    // list of a good load.
    ASSERT_TRUE(engine.LoadScreen("Play")) << Log::TakeErrors().front();
    auto* scorer = engine.Find("Game")->GetComponent<Scorer>();
    EXPECT_TRUE(scorer->boundBeforeCreated);
    // Compares addresses to show that the lookup passed over the first, childless Panel and
    // reached the label under the second.
    EXPECT_EQ(&scorer->score->Obj(), engine.Find("Panel/ScoreValue"));
    EXPECT_TRUE(Log::TakeErrors().empty());

    // A shared template can land anywhere: its needs are checked when a copy is made.
    TemplateRef roaming = engine.ReadScreen("Play").templates->Find("Roaming");
    ASSERT_TRUE(roaming);
    auto* copy = engine.Instantiate(roaming).GetComponent<Scorer>();
    // A copy with an unmet need is still made: the missing handle stays empty, the other is bound,
    // and the error goes to the log.
    EXPECT_FALSE(copy->score);
    EXPECT_TRUE(copy->field);
    auto errors = Log::TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(
                  "Shared.json: object 'Roaming' component 'Scorer': requires 'Board/Score' with a Label"),
              std::string::npos)
        << errors[0];
}

// Keeps one button alive across a thousand loads and checks that listener counts never grow, then
// that a load and a click are each heard once.
TEST_F(ScreenLoadTest, ListenersEndWithTheirOwnersSoLoadsNeverPileThemUp) {
    screens.Write(
        "Home", R"({"objects": [{"name": "Keeper", "survive": true, "components": [{"type": "Button"}]}]})");
    // Both screens have the same content, so the counts should be equal after every switch between
    // them.
    const char* screen =
        R"({"objects": [{"name": "L", "components": [{"type": "BoundListener"}, {"type": "HeldListener"}]}]})";
    screens.Write("A", screen);
    screens.Write("B", screen);
    Engine engine({screens.Dir(), {}});
    ASSERT_TRUE(engine.LoadScreen("Home"));
    ASSERT_TRUE(engine.LoadScreen("A"));
    Ref<Button> keeper = engine.Find("Keeper")->GetComponent<Button>();
    // The baseline is two screen listeners, one from each component of "A", and one click binding
    // on Keeper made by BoundListener.
    std::size_t listeners = engine.ScreenLoadedListenerCount();
    std::size_t bindings = keeper->ListenerCount();
    EXPECT_EQ(listeners, 2u);
    EXPECT_EQ(bindings, 1u);
    // "A" is current, so i = 0 loads "B", i = 1 loads "A", and so on, ending on "A" at i = 999.
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(engine.LoadScreen(i % 2 ? "A" : "B"));
        ASSERT_EQ(engine.ScreenLoadedListenerCount(), listeners) << "load " << i;
        ASSERT_EQ(keeper->ListenerCount(), bindings) << "load " << i;
    }
    // Only the screen's live components heard the last load, and a click reaches only the latest.
    BoundListener::calls = HeldListener::calls = 0;
    // Loads "A" over itself, so reloading the same screen is covered too.
    ASSERT_TRUE(engine.LoadScreen("A"));
    EXPECT_EQ(BoundListener::calls, 1);
    EXPECT_EQ(HeldListener::calls, 1);
    // Zeroed again so that only the click counts; a binding left over from an earlier load would
    // push the result above 1.
    BoundListener::calls = 0;
    EXPECT_TRUE(keeper->Click());
    EXPECT_EQ(BoundListener::calls, 1);
}

// Loads one screen with every nested setting in order, then a table of single mistakes, each of
// which must be reported with its full path, such as 'stops[0].sign.txt'.
TEST_F(ScreenLoadTest, AStructureInsideTheSettingsIsCheckedKeyByKeyAtEveryDepth) {
    // Every setting read, "comment" allowed at any depth.
    screens.Write("Nested", R"({"objects": [
      {"name": "Walker", "components": [{"type": "Route", "limits": {"slowest": 2, "comment": "s"},
        "signs": {"end": "The end"},
        "stops": [{"at": [1, 2], "wait": 0.5}, {"at": [3, 4], "sign": {"text": "end", "comment": "c"}}]}]},
      {"name": "Pulse", "components": [{"type": "Animator", "states": [
        {"name": "Beat", "kind": "grow", "duration": 0.25, "amount": 0.1}]}]}]})");
    Engine engine({screens.Dir(), {}});
    ASSERT_TRUE(engine.LoadScreen("Nested")) << Log::TakeErrors().front();
    auto* route = engine.Find("Walker")->GetComponent<Route>();
    ASSERT_EQ(route->stops.size(), 2u);
    // Exact comparison works because 0.5, like the 0.25 and 2 used below, has an exact float
    // value.
    EXPECT_EQ(route->stops[0].wait, 0.5f);
    EXPECT_EQ(route->stops[1].at, (Vec2{3, 4}));
    EXPECT_EQ(route->stops[1].sign, "end");
    EXPECT_EQ(route->slowest, 2.0f);
    EXPECT_EQ(route->signs, (std::map<std::string, std::string>{{"end", "The end"}}));
    ASSERT_EQ(engine.Find("Pulse")->GetComponent<Animator>()->states.size(), 1u);
    EXPECT_EQ(engine.Find("Pulse")->GetComponent<Animator>()->states[0].duration, 0.25f);

    struct Case {
        const char* component;  // the component's settings in the screen file
        const char* error;      // what follows "Bad.json: object 'X' component '...': "
    } cases[] = {
        {R"("type": "Route", "stops": [{"at": [1, 2]}, {"at": [3, 4], "wiat": 1}])",
         "setting 'stops[1].wiat' is not read by this component"},
        {R"("type": "Route", "stops": [{"at": [1, 2], "wait": "slow"}])",
         "setting 'stops[0].wait' must be a number"},
        {R"("type": "Route", "stops": [{"at": [1, 2], "sign": {"txt": "end"}}])",
         "setting 'stops[0].sign.txt' is not read by this component"},
        {R"("type": "Route", "stops": [{"at": [1, 2], "sign": {"text": 5}}])",
         "setting 'stops[0].sign.text' must be a string"},
        {R"("type": "Route", "stops": [{"at": [1, 2], "type": "Route"}])",
         "setting 'stops[0].type' is not read by this component"},
        {R"("type": "Route", "limits": {"slowset": 2})",
         "setting 'limits.slowset' is not read by this component"},
        {R"("type": "Route", "limits": 2)", "setting 'limits' must be an object"},
        {R"("type": "Route", "stops": {"at": [1, 2]})", "setting 'stops' must be a list of objects"},
        {R"("type": "Route", "stops": [[1, 2]])", "setting 'stops[0]' must be an object"},
        {R"("type": "Route", "signs": {"end": 5})", "setting 'signs.end' must be a string"},
        {R"("type": "Route", "signs": ["end"])", "setting 'signs' must be an object of strings"},
        {R"("type": "Animator", "states": [{"name": "Beat", "durration": 1}])",
         "setting 'states[0].durration' is not read by this component"},
        {R"("type": "Animator", "states": [{"name": "Beat", "duration": "slow"}])",
         "setting 'states[0].duration' must be a number"},
        {R"("type": "Animator", "states": [{"name": "Beat"}, {"name": "Fade", "kind": 3}])",
         "setting 'states[1].kind' must be a string"},
        {R"("type": "Animator", "states": [{"name": "Beat", "kind": "spin"}])",
         "states[0]: unknown animation kind 'spin'"},
        {R"("type": "Animator", "states": [{"kind": "grow"}])",
         "states[0]: every animation state needs a name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        // Every case overwrites the same file, so each load must read it from disk again. The case
        // text lands between the braces of the one component of object X.
        screens.Write("Bad",
                      std::string(R"({"objects": [{"name": "X", "components": [{)") + c.component + "}]}]}");
        EXPECT_FALSE(engine.LoadScreen("Bad"));
        std::string type =
            std::string(c.component).find("Animator") != std::string::npos ? "Animator" : "Route";
        // Compares the whole list, so a second error or any extra wording fails the case.
        EXPECT_EQ(Log::TakeErrors(),
                  std::vector<std::string>{"Screen not loaded: Bad.json: object 'X' component '" + type +
                                           "': " + c.error});
        EXPECT_EQ(engine.ScreenName(), "Nested");
    }
}

// Covers a handle reset in the middle of a notification, one reset normally, and one that outlives
// its engine.
TEST_F(ScreenLoadTest, SubscriptionsEndWithTheirHandleEvenPastTheEngine) {
    int heard = 0;
    // Declared outside the block so that it is still alive when the engine is destroyed.
    Subscription kept;
    {
        Engine engine({screens.Dir(), {}});
        // Must exist before the first listener, which captures it by reference, though it is
        // filled only afterwards.
        Subscription dropped;
        kept = engine.AddScreenLoadedListener([&](const std::string&) {
            ++heard;
            dropped.Reset();  // a listener may end a later one during the call
        });
        // Adds 100 so a wrong call is plain to see: heard would be 101 instead of 1.
        dropped = engine.AddScreenLoadedListener([&](const std::string&) { heard += 100; });
        ASSERT_TRUE(engine.LoadScreen("Game"));
        // The first listener ran and ended the second before its turn, within the same load.
        EXPECT_EQ(heard, 1);
        EXPECT_EQ(engine.ScreenLoadedListenerCount(), 1u);
        kept.Reset();
        EXPECT_EQ(engine.ScreenLoadedListenerCount(), 0u);
        // Left active on purpose when the block closes, to set up the reset after the engine is
        // gone.
        kept = engine.AddScreenLoadedListener([](const std::string&) {});
    }
    kept.Reset();  // the engine has gone: nothing to do, nothing touched
    EXPECT_FALSE(kept.Active());
}

}  // namespace
}  // namespace kf
