#include <gtest/gtest.h>

#include "TestScreens.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/ui/Label.h"

namespace kf {
namespace {

struct Maker : Component {
    TemplateRef block;
    void Configure(const ComponentSettings& s) override { block = s.Template("blockTemplate"); }
};

class ScreenLoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ComponentRegistry::Register<Maker>("Maker");
        Log::SetEcho(false);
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
        screens.Write("Game", R"({"objects": [{"name": "Field"}]})");
    }
    void TearDown() override { Log::SetEcho(true); }
    test::TempScreens screens;
};

TEST_F(ScreenLoadTest, LoadsObjectsTemplatesAndKeepsSurvivors) {
    Engine engine({screens.Dir(), {}});
    int notified = 0;
    engine.AddScreenLoadedListener([&](const std::string&) { ++notified; });
    ASSERT_TRUE(engine.LoadScreen("Menu"));
    EXPECT_EQ(engine.ScreenName(), "Menu");
    Object* title = engine.Find("Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Tag(), "Heading");
    EXPECT_EQ(title->GetComponent<Label>()->Text(), "Hello");
    EXPECT_EQ(engine.Find("Title/Sub", true)->ActiveSelf(), false);

    auto* maker = engine.Find("Factory")->GetComponent<Maker>();
    Object& copy = engine.Instantiate(maker->block);
    EXPECT_EQ(copy.Name(), "Block(Clone)");
    EXPECT_EQ(copy.Tag(), "Block");

    TemplateRef kept = maker->block;
    Ref<Object> music(engine.Find("Music"));
    ASSERT_TRUE(engine.LoadScreen("Game"));
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(engine.Find("Title"), nullptr);
    EXPECT_EQ(engine.FindWithTag("Block"), nullptr);
    EXPECT_TRUE(music);
    EXPECT_NE(engine.Find("Field"), nullptr);
    // The template outlives the screen that defined it.
    EXPECT_EQ(engine.Instantiate(kept).Name(), "Block(Clone)");
}

TEST_F(ScreenLoadTest, BadScreensFailWithTheFileAndObjectNamed) {
    screens.Write("Unknown", R"({"objects": [{"name": "Panel", "components": [{"type": "Nope"}]}]})");
    screens.Write(
        "NoTemplate",
        R"({"objects": [{"name": "F", "components": [{"type": "Maker", "blockTemplate": "Gone"}]}]})");
    screens.Write("Broken", R"({"objects": [)");
    Engine engine({screens.Dir(), {}});
    ASSERT_TRUE(engine.LoadScreen("Game"));
    struct Case {
        const char* screen;
        const char* expected;
    };
    for (const Case& c :
         {Case{"Unknown", "Unknown.json: object 'Panel': unknown component 'Nope'"},
          Case{"NoTemplate", "template 'Gone'"}, Case{"Broken", "Broken.json"},
          Case{"Missing", "Missing.json: cannot be read"}, Case{"../etc/passwd", "not a screen"}}) {
        EXPECT_FALSE(engine.LoadScreen(c.screen)) << c.screen;
        auto errors = Log::TakeErrors();
        ASSERT_EQ(errors.size(), 1u) << c.screen;
        EXPECT_NE(errors[0].find(c.expected), std::string::npos) << errors[0];
        EXPECT_EQ(engine.ScreenName(), "Game");  // the old screen stays
    }
}

}  // namespace
}  // namespace kf
