// Larger text and high contrast from the settings overlay of a running game: each button turns
// its setting on and off, stores it at once (a new start reads it back) and the next frame draws
// with it; and the special blocks keep their own pictures in the high-contrast theme, so they are
// told apart by their icons and not by colour alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "app/StartGameOp.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Look.h"
#include "platform/core/PrefsStore.h"
#include "platform/core/Random.h"
#include "platform/core/ui/Label.h"
#include "platform/headless/HeadlessAudio.h"
#include "platform/headless/HeadlessRenderer.h"
#include "playfield/Spawner.h"
#include "tests/layout/LayoutCheck.h"
#include "tests/platform_services/TempDir.h"
#include "tests/soak/SoakBot.h"
#include "tests/soak/WordLists.h"

namespace kf::test {
namespace {

class Accessibility : public ::testing::Test {
  protected:
    Accessibility() {
        Log::SetEcho(false);
        RegisterGameComponents();
        RegisterStartGameOp();
        engine.SetAudioBackend(std::make_unique<HeadlessAudio>());
        Random::Seed(42);
        Log::TakeErrors();
        StartGameOp("challenge", WordsBody(SampleWords(20)));
        Frames(120);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.Step(Clock::TICKS_PER_SECOND / 60);
    }
    void Tap(const std::string& path) {
        Object* o = engine.Find(path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(engine.Tap(*o)) << path;
        Frames(2);
    }
    std::string Caption(const std::string& button) {
        Object* o = engine.Find("SettingsOverlay(Clone)/" + button);
        return o ? o->GetComponentInChildren<Label>(true)->Text() : "(no " + button + ")";
    }
    // The settings overlay's "Back" as the frame draws it (its button has room to grow it).
    DrawItem BackText() {
        for (const DrawItem& item : renderer.Draw())
            if (item.kind == DrawKind::Text && item.text == "Back") return item;
        ADD_FAILURE() << "no Back drawn";
        return {};
    }

    TempDir dir;
    Engine engine{EngineOptions{KANAFALL_SOURCE_SCREENS_DIR, dir / "prefs.json"}};
    HeadlessRenderer renderer{engine};
};

TEST_F(Accessibility, TheSettingsOverlaySwitchesLargerTextAndHighContrastAndStoresThem) {
    Tap("Pause Button");
    Tap("PauseOverlay(Clone)/Settings Button");
    EXPECT_EQ(Caption("Large Text Button"), "Larger text: Off");
    EXPECT_EQ(Caption("High Contrast Button"), "High contrast: Off");
    DrawItem made = BackText();

    Tap("SettingsOverlay(Clone)/Large Text Button");
    EXPECT_EQ(Caption("Large Text Button"), "Larger text: On");
    EXPECT_EQ(PrefsStore(dir / "prefs.json").GetInt(Look::LARGE_TEXT_KEY), 1) << "stored at once";
    EXPECT_GT(BackText().fontSize, made.fontSize) << "drawn larger on the next frame";

    Tap("SettingsOverlay(Clone)/High Contrast Button");
    EXPECT_EQ(Caption("High Contrast Button"), "High contrast: On");
    EXPECT_EQ(PrefsStore(dir / "prefs.json").GetInt(Look::HIGH_CONTRAST_KEY), 1);
    EXPECT_EQ(BackText().color, (Color{0, 0, 0, 1})) << "pure black on the light button";

    // Closed and opened again, the overlay shows what is stored.
    Tap("SettingsOverlay(Clone)/Back Button");
    Tap("PauseOverlay(Clone)/Settings Button");
    EXPECT_EQ(Caption("Large Text Button"), "Larger text: On");
    EXPECT_EQ(Caption("High Contrast Button"), "High contrast: On");

    Tap("SettingsOverlay(Clone)/Large Text Button");
    Tap("SettingsOverlay(Clone)/High Contrast Button");
    EXPECT_EQ(Caption("Large Text Button"), "Larger text: Off");
    EXPECT_EQ(Caption("High Contrast Button"), "High contrast: Off");
    PrefsStore stored(dir / "prefs.json");
    EXPECT_EQ(stored.GetInt(Look::LARGE_TEXT_KEY, -1), 0);
    EXPECT_EQ(stored.GetInt(Look::HIGH_CONTRAST_KEY, -1), 0);
    DrawItem again = BackText();
    EXPECT_EQ(again.fontSize, made.fontSize);
    EXPECT_EQ(again.color, made.color);
    EXPECT_EQ(Log::TakeErrors(), std::vector<std::string>{});
}

// The two texts a learner reads most, the kana on the falling blocks and the meanings in the bank,
// each draw larger by at least 1.15 with larger text: a kana takes most of its block, a meaning
// its whole bank item, a kana pair narrowing a little. Sizes are as drawn, after any shrinking to
// fit, and the frame still passes the layout check. Three kana or a meaning that would wrap are
// held by their width and grow less, but never shrink.
TEST_F(Accessibility, LargerTextGrowsTheBlocksKanaAndTheBanksMeanings) {
    struct Drawn {
        std::string text;
        float size;
        float roomWidth;
        bool kana;
    };
    auto shown = [&] {
        std::map<const Object*, Drawn> found;
        for (const ShownText& t : ShownTexts(renderer.Draw(), EstimatedTextSize)) {
            const Object* o = t.item->object;
            bool kana = o && o->Name() == "Text" && o->Parent() && o->Parent()->Tag() == "Block";
            bool meaning = o && o->Name() == "Meaning";
            if (kana || meaning) found[o] = {t.item->text, t.drawnSize, t.item->rect.w, kana};
        }
        return found;
    };
    std::map<const Object*, Drawn> made = shown();
    engine.Prefs().SetInt(Look::LARGE_TEXT_KEY, 1);
    std::map<const Object*, Drawn> larger = shown();
    EXPECT_EQ(LayoutFaults(renderer.Draw(), EstimatedTextSize), std::vector<std::string>{});

    int fewKana = 0;
    int oneLineMeanings = 0;
    std::vector<float> kanaRatios;
    std::vector<float> meaningRatios;
    for (const auto& [object, before] : made) {
        SCOPED_TRACE(before.text);
        auto after = larger.find(object);
        ASSERT_NE(after, larger.end()) << "still shown with larger text";
        float ratio = after->second.size / before.size;
        EXPECT_GE(ratio, 1.0f) << "never smaller than as made";
        (before.kana ? kanaRatios : meaningRatios).push_back(ratio);
        // One or two kana (three bytes each); a meaning that takes one line of its room at the
        // larger size.
        bool grows = before.kana ? before.text.size() <= 6
                                 : TextMeasurer::Estimate(before.text, false, true, after->second.size) <=
                                       after->second.roomWidth;
        if (!grows) continue;
        (before.kana ? fewKana : oneLineMeanings)++;
        EXPECT_GE(ratio, 1.15f) << "drawn at " << before.size << ", then " << after->second.size;
    }
    EXPECT_GT(fewKana, 0) << "the game has kana blocks falling";
    EXPECT_GT(oneLineMeanings, 0) << "the bank has meanings";
    for (auto* ratios : {&kanaRatios, &meaningRatios}) {
        std::sort(ratios->begin(), ratios->end());
        if (!ratios->empty())
            std::printf("%s: %zu texts, growth min %.3f median %.3f\n",
                        ratios == &kanaRatios ? "kana" : "meanings", ratios->size(), ratios->front(),
                        (*ratios)[ratios->size() / 2]);
    }

    engine.Prefs().SetInt(Look::LARGE_TEXT_KEY, 0);
    std::map<const Object*, Drawn> again = shown();
    ASSERT_EQ(again.size(), made.size());
    for (const auto& [object, before] : made)
        EXPECT_EQ(again[object].size, before.size) << before.text << ": switched off, drawn as made again";
}

TEST_F(Accessibility, SpecialBlocksKeepTheirOwnPicturesInHighContrast) {
    Spawner* spawner = Spawner::spawner.Get();
    ASSERT_NE(spawner, nullptr);
    std::vector<const Object*> specials;
    float x = -3.0f;
    for (const TemplateRef& templ : spawner->elementalBlocks) {
        specials.push_back(&engine.Instantiate(templ, Vec3{x, 5.0f, 0.0f}, &Spawner::BlocksFolder()));
        x += 1.5f;
    }
    auto pictures = [&] {
        std::vector<DrawItem> found;
        for (const DrawItem& item : renderer.Draw())
            for (const Object* o : specials)
                if (item.object == o && item.kind == DrawKind::Sprite) found.push_back(item);
        return found;
    };
    std::vector<DrawItem> made = pictures();
    ASSERT_EQ(made.size(), 3u);
    std::set<std::string> sprites;
    for (const DrawItem& item : made)
        sprites.insert(item.sprite);
    EXPECT_EQ(sprites.size(), 3u) << "ice, lightning and wind each have a picture of their own";

    engine.Prefs().SetInt(Look::HIGH_CONTRAST_KEY, 1);
    std::vector<DrawItem> contrast = pictures();
    ASSERT_EQ(contrast.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(contrast[i].sprite, made[i].sprite);
        EXPECT_EQ(contrast[i].color, made[i].color) << made[i].sprite << " keeps its colours";
    }
}

}  // namespace
}  // namespace kf::test
