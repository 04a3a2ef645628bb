// The examples that docs/engine.md shows, compiled and run: a component with a setting and a
// template, and a widget that draws itself. If the engine's interfaces move, this file stops
// building before the docs mislead anyone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestScreens.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/CurrentInstance.h"
#include "platform/core/DrawList.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/ScreenData.h"
#include "platform/core/Widget.h"
#include "platform/driver/Driver.h"
#include "platform/headless/HeadlessRenderer.h"

namespace {

// --- docs/engine.md: "A component" ---
class Spinner : public kf::Component {
  public:
    static kf::CurrentInstance<Spinner> item;  // "one live instance", kept per engine (below)
    float speed = 1.0f;                        // fields keep their game names; Describe shows them
    kf::TemplateRef sparkTemplate;

    void Configure(const kf::ComponentSettings& s) override {
        speed = s.Float("speed", speed);
        sparkTemplate = s.Template("sparkTemplate");  // a missing template fails the screen load
    }
    void Created() override { item = this; }
    void Update() override { /* every frame while shown; kf::Time::DeltaTime() is game time */
    }
    // For `inspect`: written straight into the answer's text, in this order; each name once.
    void Describe(kf::JsonWriter& out) const override { out.Set("speed", speed); }
};
kf::CurrentInstance<Spinner> Spinner::item;

// --- docs/engine.md: "Widgets" ---
class ProgressBar : public kf::Widget {
  public:
    float value = 0.0f;  // 0..1
    kf::Color fill{0.45f, 0.8f, 1.0f, 1.0f};

    void Configure(const kf::ComponentSettings& s) override { value = s.Float("value", value); }
    void Draw(kf::DrawContext& ctx) const override {
        const kf::Rect& r = ctx.ObjectRect();  // the object's units: canvas units on a canvas
        ctx.Fill(r, {1, 1, 1, 0.1f}, r.h * 0.5f);
        ctx.Fill({r.x, r.y, r.w * value, r.h}, fill * ctx.Tint(), r.h * 0.5f);
    }
    bool BlocksPointer() const override { return true; }  // a panel: a tap on it stops here
    void Summarize(kf::WidgetSummary& out) const override { out.value = kf::Value(value); }
};

// The screen file of docs/engine.md's "A screen file", without the game's shared managers.
constexpr const char* SCREEN = R"({
  "templates": {"Spark": {"components": [{"type": "Image", "sprite": "Sprites/CollapsePuff"}]}},
  "objects": [
    {"name": "Main Camera", "position": [4.5, 4.5, -10], "components": [{"type": "Camera", "halfHeight": 4.75}]},
    {"name": "Spinner", "position": [2, 3], "size": [1, 1],
     "components": [{"type": "Spinner", "speed": 2.0, "sparkTemplate": "Spark"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Title", "position": [960, 1000], "size": [800, 80],
       "components": [{"type": "Label", "text": "<b>Kana</b>fall", "fontSize": 48}]},
      {"name": "Progress", "position": [960, 540], "size": [400, 40],
       "components": [{"type": "ProgressBar", "value": 0.25}]}]}
  ]
})";

TEST(DocExamples, TheComponentAndTheWidgetWorkAsTheDocsSay) {
    kf::ComponentRegistry::Register<Spinner>("Spinner");
    kf::ComponentRegistry::Register<ProgressBar>("ProgressBar");
    kf::test::TempScreens screens;
    screens.Write("Example", SCREEN);
    kf::Engine engine({screens.Dir(), {}});
    kf::HeadlessRenderer renderer(engine);
    ASSERT_TRUE(engine.LoadScreen("Example"));
    engine.Step(kf::test::FRAME);

    Spinner* spinner = engine.Find("Spinner")->GetComponent<Spinner>();
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(Spinner::item.Get(), spinner);
    EXPECT_FLOAT_EQ(spinner->speed, 2.0f);
    ASSERT_TRUE(spinner->sparkTemplate);
    EXPECT_NE(kf::Driver::Describe(*engine.Find("Spinner")).Dump().find("\"speed\":2"), std::string::npos);

    // The bar draws its track and a quarter of it filled, rounded at the ends.
    std::vector<kf::DrawItem> bar;
    for (const kf::DrawItem& item : renderer.Draw())
        if (item.object == engine.Find("Canvas/Progress")) bar.push_back(item);
    ASSERT_EQ(bar.size(), 2u);
    EXPECT_FLOAT_EQ(bar[1].rect.w, bar[0].rect.w * 0.25f);
    EXPECT_FLOAT_EQ(bar[0].cornerRadius, 20.0f);
    EXPECT_EQ(engine.Pick({960, 540}).blocker, engine.Find("Canvas/Progress"));

    // A misspelt template name fails the load, as the comment promises.
    std::string bad = SCREEN;
    bad.replace(bad.find("\"sparkTemplate\": \"Spark\""), 24, "\"sparkTemplate\": \"Sparx\"");
    screens.Write("Bad", bad);
    EXPECT_FALSE(engine.LoadScreen("Bad"));
}

}  // namespace
