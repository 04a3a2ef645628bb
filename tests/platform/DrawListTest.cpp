// What a frame draws, read from the headless renderer's draw list with no window: the order
// (world by sort order, then canvases by theirs), what hidden objects leave out, the rects in
// canvas units, rotation, tints, clips, the parts of the built-in widgets, and a widget that is
// nothing but its own component file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestScreens.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/DrawList.h"
#include "platform/core/Engine.h"
#include "platform/core/ui/Button.h"
#include "platform/core/ui/Slider.h"
#include "platform/core/ui/TextInput.h"
#include "platform/driver/Driver.h"
#include "platform/headless/HeadlessRenderer.h"

namespace kf {
namespace {

// The camera shows 5 world units above and below its centre: 108 canvas units a world unit.
constexpr const char* SCENE = R"({"objects": [
  {"name": "Cam", "position": [0, 0, -10], "components": [{"type": "Camera", "halfHeight": 5}]},
  {"name": "Front", "position": [1, 0], "size": [1, 1], "components": [{"type": "Image", "sortOrder": 5}],
   "children": [{"name": "Kana", "size": [1, 1], "components": [{"type": "Label", "text": "か", "fontSize": 0.5}]}]},
  {"name": "Back", "position": [-1, 0], "size": [2, 2], "components": [{"type": "Image", "sortOrder": -5}]},
  {"name": "Spinner", "position": [3, 0], "size": [1, 1], "rotation": 30,
   "components": [{"type": "Image", "sprite": "Sprites/Loading"}],
   "children": [{"name": "Dot", "position": [1, 0], "size": [0.2, 0.2], "components": [{"type": "Image"}]}]},
  {"name": "Top", "components": [{"type": "Canvas", "sortOrder": 10}], "children": [
    {"name": "Banner", "position": [960, 1000], "size": [800, 80], "components": [{"type": "Image", "cornerRadius": 12}]}]},
  {"name": "Base", "components": [{"type": "Canvas"}], "children": [
    {"name": "Panel", "position": [960, 540], "size": [600, 400],
     "components": [{"type": "Image", "sprite": "Sprites/Panel", "slice": [28, 28, 28, 28]}], "children": [
      {"name": "Title", "position": [0, 150], "size": [500, 60],
       "components": [{"type": "Label", "text": "<b>Kana</b>fall", "fontSize": 40, "align": "left"}]},
      {"name": "Secret", "active": false, "size": [100, 100], "components": [{"type": "Image"}],
       "children": [{"name": "Inside", "size": [50, 50], "components": [{"type": "Image"}]}]},
      {"name": "Ok", "position": [0, -100], "size": [200, 80],
       "components": [{"type": "Image", "sprite": "Sprites/Button"}, {"type": "Button", "pressedColor": [0.5, 0.5, 0.5, 1]}]},
      {"name": "List", "position": [0, 0], "size": [300, 100], "components": [{"type": "ScrollArea"}],
       "children": [{"name": "Content", "size": [300, 400], "children": [
         {"name": "Row", "size": [280, 50], "components": [{"type": "Image", "color": [1, 0, 0, 1]}]}]}]}]}]}
]})";

// Walks up to the root and joins the names on the way back, giving the same form of path that
// Engine::Find takes, for example "Base/Panel/Ok". A root object is just its name.
std::string PathOf(const Object* o) {
    return o->Parent() ? PathOf(o->Parent()) + "/" + o->Name() : o->Name();
}

class DrawListTest : public ::testing::Test {
  protected:
    // The screen goes through a real file in the temporary folder, and one frame runs so that
    // components have started before anything is drawn. A failed assertion here leaves this
    // helper, not the calling test, which then goes on with no scene.
    void Load(const std::string& json) {
        screens.Write("Scene", json);
        ASSERT_TRUE(engine.LoadScreen("Scene"));
        engine.Step(test::FRAME);
    }
    // The one item the object draws now.
    DrawItem Only(const std::string& path) {
        // When nothing is found, the failure is recorded and a blank item is returned, so the test
        // carries on with its other checks and does not index an empty list.
        std::vector<DrawItem> found = Of(path);
        EXPECT_EQ(found.size(), 1u) << path;
        return found.empty() ? DrawItem{} : found[0];
    }
    // The items the object draws now, in order.
    std::vector<DrawItem> Of(const std::string& path) {
        std::vector<DrawItem> found;
        // The list is asked for again on every call, so a change made directly on an object shows
        // up without another Step. The matches are copied out and stay valid after later draws.
        for (const DrawItem& item : renderer.Draw())
            if (PathOf(item.object) == path) found.push_back(item);
        return found;
    }

    // The order of these three members matters: the engine is built from the screens' folder and
    // the renderer from the engine, and they are destroyed in the reverse order.
    test::TempScreens screens;
    Engine engine{{screens.Dir(), {}}};
    HeadlessRenderer renderer{engine};
};

TEST_F(DrawListTest, WorldBySortOrderThenCanvasesByTheirsAndNothingHidden) {
    Load(SCENE);
    struct Expected {
        const char* path;
        DrawKind kind;
        // The world is layer 0, and the canvases take 1, 2 and so on in their drawing order.
        int layer;
        // In the world this is the picture's own sort order; on a canvas it is the canvas's, so
        // all of Base carries 0 and Banner carries 10.
        int sortKey;
    };
    // Among equal keys the parent comes before its child, as with Spinner and Dot. Canvases, the
    // scroll area and its Content draw nothing themselves and have no row, and neither do Secret
    // and its child, which start hidden.
    const Expected order[] = {
        {"Back", DrawKind::Fill, 0, -5},
        {"Spinner", DrawKind::Sprite, 0, 0},
        {"Spinner/Dot", DrawKind::Fill, 0, 0},
        {"Front", DrawKind::Fill, 0, 5},
        {"Front/Kana", DrawKind::Text, 0, 5},  // a caption keeps its block's order
        // "Base" sorts before "Top", which was made first.
        {"Base/Panel", DrawKind::Sprite, 1, 0},
        {"Base/Panel/Title", DrawKind::Text, 1, 0},
        {"Base/Panel/Ok", DrawKind::Sprite, 1, 0},
        {"Base/Panel/List/Content/Row", DrawKind::Fill, 1, 0},
        {"Top/Banner", DrawKind::Fill, 2, 10},
    };
    const DrawList& list = renderer.Draw();
    // The size has to match before the loop, because the loop indexes the expected table by the
    // list's length.
    ASSERT_EQ(list.Size(), std::size(order));
    for (std::size_t i = 0; i < list.Size(); ++i) {
        SCOPED_TRACE(order[i].path);
        EXPECT_EQ(PathOf(list[i].object), order[i].path);
        EXPECT_EQ(list[i].kind, order[i].kind);
        EXPECT_EQ(list[i].layer, order[i].layer);
        EXPECT_EQ(list[i].sortKey, order[i].sortKey);
        EXPECT_EQ(list[i].world, order[i].layer == 0);
    }

    // The second argument makes the search include hidden objects; without it Secret would not be
    // found and the call would go through a null pointer.
    engine.Find("Base/Panel/Secret", true)->SetActive(true);
    EXPECT_EQ(renderer.Draw().Size(), std::size(order) + 2) << "shown, it draws with its child";
    engine.Find("Base/Panel")->SetActive(false);
    // Of the twelve items, Panel, Title, Secret, Inside, Ok and Row go. The five world items and
    // Banner remain.
    EXPECT_EQ(renderer.Draw().Size(), 6u) << "a hidden panel takes its children with it";
}

TEST_F(DrawListTest, ItemsCarryCanvasRectsRotationTintsAndClips) {
    Load(SCENE);
    DrawItem front = Only("Front");
    // One world unit is 108 canvas units and the view's centre is (960, 540). Front's centre is
    // therefore at x 1068, and its rect starts half a size lower on both axes, at (1014, 486).
    EXPECT_EQ(front.rect, (Rect{960 + 108 - 54, 540 - 54, 108, 108}))
        << "world units seen through the camera";
    EXPECT_FLOAT_EQ(Only("Front/Kana").fontSize, 54.0f);

    DrawItem spinner = Only("Spinner");
    EXPECT_FLOAT_EQ(spinner.rotation, 30.0f);
    EXPECT_FLOAT_EQ(spinner.pivot.x, 960 + 3 * 108);
    DrawItem dot = Only("Spinner/Dot");
    EXPECT_FLOAT_EQ(dot.rotation, 30.0f) << "a child turns with its parent";
    // Dot sits one unit to the right of Spinner, and the 30 degree turn swings it to (cos 30, sin
    // 30), or (0.866, 0.5), from Spinner's centre. With Spinner at x 3 that is (3.866, 0.5) in
    // world units before scaling by 108.
    EXPECT_NEAR(dot.pivot.x, 960 + (3 + 0.8660254f) * 108, 0.01f);
    EXPECT_NEAR(dot.pivot.y, 540 + 0.5f * 108, 0.01f);

    DrawItem title = Only("Base/Panel/Title");
    EXPECT_EQ(title.text, "<b>Kana</b>fall");
    EXPECT_TRUE(title.markup);
    EXPECT_EQ(title.align, TextAlign::Left);
    // Title's centre is the panel's (960, 540) plus (0, 150), so (960, 690); taking off half of
    // 500 by 60 gives the corner (710, 660).
    EXPECT_EQ(title.rect, (Rect{710, 660, 500, 60}));
    EXPECT_FLOAT_EQ(Only("Base/Panel").sliceDrawn.left, 28.0f);

    // The flag is set by hand, with no pointer input and no Step, so this tests the drawing of a
    // pressed button alone.
    engine.Find("Base/Panel/Ok")->GetComponent<Button>()->pressed = true;
    EXPECT_EQ(Only("Base/Panel/Ok").color, (Color{0.5f, 0.5f, 0.5f, 1})) << "the button tints its picture";

    DrawItem row = Only("Base/Panel/List/Content/Row");
    EXPECT_TRUE(row.clipped);
    // The window is List's own rect, 300 by 100 around (960, 540). Content is 400 high and plays
    // no part in it.
    EXPECT_EQ(row.clip, (Rect{810, 490, 300, 100})) << "the scroll area's window";
    EXPECT_FALSE(Only("Base/Panel").clipped);
}

TEST_F(DrawListTest, TextFieldsAndSlidersDrawTheirParts) {
    Load(R"({"objects": [{"name": "Form", "components": [{"type": "Canvas"}], "children": [
      {"name": "Name", "position": [960, 540], "size": [400, 80],
       "components": [{"type": "TextInput", "placeholder": "Name", "fontSize": 40}]},
      {"name": "Volume", "position": [960, 200], "size": [800, 60], "components": [{"type": "Slider", "value": 0.25}]}]}]})");
    auto kinds = [](const std::vector<DrawItem>& items) {
        std::vector<DrawKind> out;
        for (const DrawItem& item : items)
            out.push_back(item.kind);
        return out;
    };
    using K = DrawKind;
    std::vector<DrawItem> empty = Of("Form/Name");
    // Without focus there is no caret and no outline: just the background and the placeholder.
    EXPECT_EQ(kinds(empty), (std::vector<K>{K::Fill, K::Text}));
    EXPECT_EQ(empty[1].text, "Name");
    EXPECT_FALSE(empty[1].markup) << "typed text is never markup";

    auto* field = engine.Find("Form/Name")->GetComponent<TextInput>();
    field->SetText("<b>ab");
    field->SetFocused(true);
    // A composition is text an input method is still putting together. It is drawn after the typed
    // text but is not yet part of it, so the two are separate items.
    field->SetComposition("か");
    // Field, typed text, composition, its underline, the caret, the four sides of the outline.
    std::vector<DrawItem> typing = Of("Form/Name");
    EXPECT_EQ(kinds(typing), (std::vector<K>{K::Fill, K::Text, K::Text, K::Fill, K::Fill, K::Fill, K::Fill,
                                             K::Fill, K::Fill}));
    // The indexes follow the order listed above: 1 is the typed text, 2 the composition, 3 its
    // underline and 4 the caret. A new part drawn in between shifts them.
    const DrawItem& typed = typing[1];
    const DrawItem& composing = typing[2];
    const DrawItem& caret = typing[4];
    EXPECT_EQ(typed.text, "<b>ab");
    EXPECT_NEAR(composing.rect.x, typed.rect.x + typed.rect.w, 0.01f) << "the composition follows the text";
    EXPECT_NEAR(caret.rect.x, composing.rect.x + composing.rect.w + 1.0f, 0.01f) << "the caret at the end";
    EXPECT_TRUE(caret.clipped);

    // A long text slides left so its end, and the caret, stay in the field.
    field->SetText(std::string(60, 'w'));
    field->SetComposition("");
    // With the composition cleared, its text and underline drop out, so the caret moves from index
    // 4 to index 2.
    std::vector<DrawItem> overflowing = Of("Form/Name");
    const DrawItem& longText = overflowing[1];
    const DrawItem& caretNow = overflowing[2];
    Rect clip = longText.clip;
    EXPECT_LT(longText.rect.x, clip.x);
    EXPECT_LE(caretNow.rect.x + caretNow.rect.w, clip.x + clip.w + 0.01f);
    // Together with the check above, this pins the caret between the field's right edge and 10
    // units left of it. Sliding the text too far would fail here, too little would fail above.
    EXPECT_GT(caretNow.rect.x, clip.x + clip.w - 10.0f);

    std::vector<DrawItem> slider = Of("Form/Volume");
    ASSERT_EQ(kinds(slider), (std::vector<K>{K::Fill, K::Fill, K::Fill})) << "track, filled part, handle";
    // The slider is 800 wide and its value is 0.25, which makes 200.
    EXPECT_NEAR(slider[1].rect.w, 200.0f, 0.01f) << "filled to a quarter";
}

// A widget made in its own file, with nothing added to the engine, the renderers or the driver:
// a switch that flips when tapped and draws a light that shows its state.
class Switch : public Widget {
  public:
    bool on = false;
    void Draw(DrawContext& ctx) const override {
        ctx.Fill(ctx.ObjectRect(), on ? Color{0, 1, 0, 1} : Color{0.3f, 0.3f, 0.3f, 1}, 20);
    }
    // Marks the widget as one that takes the pointer; the taps in the test below rely on it.
    bool Interactive() const override { return true; }
    void OnRelease(Vec2, bool over) override {
        // A press that ends away from the switch leaves its state alone. The flip itself stays in
        // OnClick, so a release and a direct click share one path.
        if (over) OnClick();
    }
    void OnClick() override { on = !on; }
    // This is where the driver's description gets its "value" entry, so the driver needs no
    // knowledge of this class.
    void Summarize(WidgetSummary& out) const override { out.value = Value(on); }
};

TEST_F(DrawListTest, ANewWidgetIsOneComponent) {
    // The type has to be registered before the screen is loaded, because the JSON refers to it by
    // this name.
    ComponentRegistry::Register<Switch>("Switch");
    Load(R"({"objects": [{"name": "Menu", "components": [{"type": "Canvas"}], "children": [
      {"name": "Sound", "position": [960, 540], "size": [120, 60], "components": [{"type": "Switch"}]}]}]})");
    EXPECT_EQ(Only("Menu/Sound").color, (Color{0.3f, 0.3f, 0.3f, 1}));
    EXPECT_FLOAT_EQ(Only("Menu/Sound").cornerRadius, 20.0f);
    // Queued pointer events wait for the next Step, and a press and release queued together count
    // as a full tap within that one frame.
    engine.GetInput().QueuePointerDown({960, 540});
    engine.GetInput().QueuePointerUp({960, 540});
    engine.Step(test::FRAME);
    EXPECT_EQ(Only("Menu/Sound").color, (Color{0, 1, 0, 1})) << "a real tap flips it";
    EXPECT_TRUE(engine.Tap(*engine.Find("Menu/Sound")));
    // The switch was turned on by the pointer and off again by engine.Tap, so false is expected.
    // The argument given to AsBool is the opposite, so it cannot stand in for the real value.
    EXPECT_EQ(Driver::Describe(*engine.Find("Menu/Sound")).Find("value")->AsBool(true), false)
        << "the driver's inspect shows what the widget says of itself";
}

}  // namespace
}  // namespace kf
