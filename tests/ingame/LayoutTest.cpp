// Every screen, and the game screen through its states, laid out cleanly as the draw list shows
// it without a window: texts inside their rects and the canvas, no two panels' texts on each
// other, nothing drawn outside the canvas.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/GameComponents.h"
#include "app/StartGameOp.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/headless/HeadlessAudio.h"
#include "platform/headless/HeadlessRenderer.h"
#include "playfield/Block.h"
#include "tests/layout/GameStates.h"
#include "tests/layout/LayoutCheck.h"
#include "tests/layout/LongNames.h"

namespace kf::test {
namespace {

class Layout : public ::testing::Test {
  protected:
    Layout() {
        Log::SetEcho(false);
        RegisterGameComponents();
        RegisterStartGameOp();
        engine.SetAudioBackend(std::make_unique<HeadlessAudio>());
        Random::Seed(42);
        Log::TakeErrors();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.Step(Clock::TICKS_PER_SECOND / 60);
    }
    void Check(const std::string& state) {
        SCOPED_TRACE(state);
        EXPECT_EQ(LayoutFaults(renderer.Draw(), EstimatedTextSize), std::vector<std::string>{});
    }
    Engine engine{EngineOptions{KANAFALL_SOURCE_SCREENS_DIR, {}}};
    HeadlessRenderer renderer{engine};
};

TEST_F(Layout, EveryScreenFileIsLaidOutCleanly) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(KANAFALL_SOURCE_SCREENS_DIR))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    ASSERT_GT(names.size(), 5u);
    for (const std::string& name : names) {
        ASSERT_TRUE(engine.LoadScreen(name)) << name;
        Frames(3);
        Check(name);
    }
}

TEST_F(Layout, ListsOfLongNamesAreLaidOutCleanly) {
    LongNames lists;
    for (const std::string& name : LongNames::Screens()) {
        ASSERT_TRUE(engine.LoadScreen(name)) << name;
        Frames(3);
        Check(name);
    }
}

TEST_F(Layout, TheGameScreenIsLaidOutCleanlyInEveryState) {
    WalkGameStates(
        engine, [this](int n) { Frames(n); }, [this](const std::string& s) { Check(s); });
    EXPECT_EQ(Log::TakeErrors(), std::vector<std::string>{});
}

// A found word's blocks go with their kana at once: the next frame shows the collapse puffs and
// no kana under them.
TEST_F(Layout, AFoundWordsKanaGoesWithItsBlocks) {
    std::vector<WordDetail> words = SampleWords(12);
    const char* ONE_KANA[] = {"は", "め", "て", "た", "き", "ね"};
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i].kana = ONE_KANA[i % std::size(ONE_KANA)];
    StartGameOp("challenge", WordsBody(words));
    Frames(240);
    Block* found = nullptr;
    for (Object* o : engine.FindAllWithTag("Block"))
        if (Block* b = o->GetComponent<Block>(); b && !b->elemental && b->speed <= 0.0f) found = b;
    ASSERT_NE(found, nullptr);
    Vec3 at = found->Obj().Position();
    found->OnTap();
    found->OnTap();
    Frames(1);
    const DrawList& list = renderer.Draw();
    int puffs = 0;
    for (const DrawItem& puff : list) {
        if (puff.kind != DrawKind::Sprite || puff.sprite != "Sprites/CollapsePuff") continue;
        ++puffs;
        for (const DrawItem& text : list)
            if (text.kind == DrawKind::Text && text.world) {
                EXPECT_EQ(OverlapArea(text.rect, puff.rect), 0.0f) << "'" << text.text << "' under the puff";
            }
    }
    EXPECT_EQ(puffs, 1) << "one word of one block found at " << at.x << ", " << at.y;
}

// The check itself: a text too wide for its rect, texts of two panels on each other, a panel past
// the canvas's edge and a text shrunk too small are each reported.
TEST_F(Layout, TheCheckReportsEachKindOfFault) {
    // A caption in a box, a second caption and a faint panel near the right edge.
    auto faultsOf = [](const char* caption, Rect captionRect, Rect otherRect, Rect panelRect) {
        DrawList list;
        DrawItem& text = list.Add(DrawKind::Text);
        text.text = caption;
        text.fontSize = 40;
        text.rect = captionRect;
        DrawItem& other = list.Add(DrawKind::Text);
        other.text = "on top";
        other.fontSize = 40;
        other.rect = otherRect;
        DrawItem& fill = list.Add(DrawKind::Fill);
        fill.rect = panelRect;
        fill.color = {1, 1, 1, 0.2f};
        return LayoutFaults(list, EstimatedTextSize);
    };
    std::vector<std::string> faults = faultsOf("a caption far too long for its box", {400, 100, 120, 50},
                                               {400, 100, 300, 50}, {1800, 500, 200, 100});
    auto has = [&](const std::string& part) {
        return std::any_of(faults.begin(), faults.end(),
                           [&](const std::string& f) { return f.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(has("larger than its rect"));
    EXPECT_TRUE(has("overlap"));
    EXPECT_TRUE(has("outside the canvas"));
    EXPECT_EQ(faultsOf("a caption", {400, 100, 600, 50}, {400, 400, 300, 50}, {1600, 500, 200, 100}),
              std::vector<std::string>{});

    // A long meaning shrunk into a narrow box is reported as too small to read; in a wider box,
    // or kept tall by narrowing its glyphs, it is not.
    auto shrunk = [](float width, float minShrink) {
        DrawList list;
        DrawItem& text = list.Add(DrawKind::Text);
        text.text = "thank you very much, said politely to someone older";
        text.fontSize = 30;
        text.rect = {400, 100, width, 44};
        text.shrinkToFit = true;
        text.minShrink = minShrink;
        return LayoutFaults(list, EstimatedTextSize);
    };
    std::vector<std::string> small = shrunk(240, 0.0f);
    ASSERT_EQ(small.size(), 1u);
    EXPECT_NE(small[0].find("too small to read"), std::string::npos) << small[0];
    EXPECT_EQ(shrunk(600, 0.0f), std::vector<std::string>{});
    EXPECT_EQ(shrunk(240, 0.6f), std::vector<std::string>{});
}

}  // namespace
}  // namespace kf::test
