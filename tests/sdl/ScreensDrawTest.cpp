// Every screen of the game loads and draws in the window without an error line, and passes the
// layout check at two window sizes, as made, with larger text and in the high-contrast theme
// (7:1 there): each screen as it opens, the deck lists filled with long names, and the game
// screen through its states.

#include <algorithm>

#include "app/GameComponents.h"
#include "app/StartGameOp.h"
#include "net/WordListCache.h"
#include "platform/core/HighContrast.h"
#include "platform/core/Look.h"
#include "platform/core/PrefsStore.h"
#include "tests/layout/GameStates.h"
#include "tests/layout/LongNames.h"
#include "tests/platform_services/TempDir.h"
#include "tests/sdl/WindowLayout.h"

namespace kf::test {
namespace {

// Takes the names from the folder, so a new screen file joins the tests by itself:
// "4-Library.json" gives "4-Library". Directory order is unspecified, hence the sort, which keeps
// runs and their labels in the same order.
std::vector<std::string> ScreenNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(KANAFALL_SOURCE_SCREENS_DIR))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(WindowTest, EveryScreenLoadsAndDrawsWithoutAnErrorLine) {
    RegisterGameComponents();
    // The front end is built on a reference to the engine, so the engine has to exist first and
    // stay in place.
    engine = std::make_unique<Engine>(EngineOptions{KANAFALL_SOURCE_SCREENS_DIR, {}});
    front = std::make_unique<SdlFrontEnd>(*engine, WindowOptions{});
    ASSERT_TRUE(front->Ok()) << front->Error();
    // Holds the test to a real X11 window; under another SDL driver it stops here.
    ASSERT_STREQ(front->VideoDriver(), "x11");
    auto names = ScreenNames();
    // With no names the loop below would pass without checking a thing.
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Empties the error log, so lines left by start-up or an earlier screen are not charged to
        // this one.
        Log::TakeErrors();
        EXPECT_TRUE(engine->LoadScreen(name));
        for (int i = 0; i < 3; ++i) {
            engine->Step(FRAME);
            front->AfterFrame();
        }
        std::vector<std::uint32_t> pixels;
        int w = 0;
        int h = 0;
        EXPECT_TRUE(front->Capture(pixels, w, h)) << "drawn at least once";
        EXPECT_EQ(Log::TakeErrors(), std::vector<std::string>{});
    }
}

// The name goes into both the frame labels and the test names, so it has to be unique among the
// cases and made of letters and digits.
struct LookCase {
    const char* name;
    bool largeText;
    bool highContrast;
};

class ScreensLayout : public GameWindowBase,
                      public ::testing::WithParamInterface<std::tuple<WindowSize, LookCase>> {
  protected:
    void OpenWindow(std::filesystem::path prefsFile = {}) {
        const auto& [size, look] = GetParam();
        OpenGameWindow(size, std::move(prefsFile));
        // The preferences belong to the engine, so they are set once the window is open and before
        // a test loads its first screen. Both are written even when off, so a value already stored
        // cannot change the case. The contrast limit is raised only for the high-contrast looks;
        // the others keep the fixture's own.
        engine->Prefs().SetInt(Look::LARGE_TEXT_KEY, look.largeText ? 1 : 0);
        engine->Prefs().SetInt(Look::HIGH_CONTRAST_KEY, look.highContrast ? 1 : 0);
        if (look.highContrast) minContrast = HighContrast::MIN_CONTRAST;
    }
};

TEST_P(ScreensLayout, EveryScreenPassesTheLayoutCheck) {
    OpenWindow();
    // A failed assertion inside OpenWindow returns only from the helper, so the test has to stop
    // itself.
    if (HasFatalFailure()) return;
    for (const std::string& name : ScreenNames()) {
        ASSERT_TRUE(engine->LoadScreen(name)) << name;
        Frames(3);
        CheckFrame(std::string(std::get<1>(GetParam()).name) + "-" + name);
    }
}

TEST_P(ScreensLayout, ListsOfLongNamesPassTheLayoutCheck) {
    OpenWindow();
    if (HasFatalFailure()) return;
    // Made before the first screen loads and alive until the loop is over; nothing refers to it by
    // name again.
    LongNames lists;
    for (const std::string& name : LongNames::Screens()) {
        ASSERT_TRUE(engine->LoadScreen(name)) << name;
        Frames(3);
        CheckFrame(name + "-long-names");
    }
}

TEST_P(ScreensLayout, TheOfflineMenusPassTheLayoutCheck) {
    TempDir data;
    OpenWindow(data / "settings.json");
    if (HasFatalFailure()) return;
    // The two raw strings join into one JSON reply holding a single word, which serves all three
    // entries below.
    const std::string words = R"({"auth":{"success":true,"status":200,"error":""},"data":[)"
                              R"({"id":1,"meaning":"cat","kana":"ねこ","kanji":"猫"}]})";
    const WordListCache cache(data.Path());
    // The entries are in place before the menus load, in the folder that also holds settings.json.
    // They cover three kinds of key, one of them with a name long enough to strain the layout.
    cache.Remember("subdeck/3", words, "The Extraordinarily Long Deck Name For Travellers Who Love Trains");
    cache.Remember("group/7", words, "Song Words");
    cache.Remember("random", words, "Random words");
    ResponseDetails::offline = true;
    for (const char* name : {"3-Main Menu", "4-Library"}) {
        ASSERT_TRUE(engine->LoadScreen(name)) << name;
        Frames(3);
        CheckFrame(std::string(std::get<1>(GetParam()).name) + "-" + name + "-offline");
    }
    ResponseDetails::offline = false;
    EXPECT_EQ(Log::TakeErrors(), std::vector<std::string>{});
}

TEST_P(ScreensLayout, TheGameScreenPassesTheLayoutCheckInEveryState) {
    OpenWindow();
    if (HasFatalFailure()) return;
    int shot = 0;
    // The walk decides the order of states and calls back twice over: to let frames pass and to
    // check the state it has reached. The running number keeps labels apart and in order, as in
    // "AsMade-6-Game-1-" and then the state.
    WalkGameStates(
        *engine, [this](int n) { Frames(n); },
        [&](const std::string& state) {
            CheckFrame(std::string(std::get<1>(GetParam()).name) + "-6-Game-" + std::to_string(++shot) + "-" +
                       state);
        });
    EXPECT_EQ(Log::TakeErrors(), std::vector<std::string>{});
    // Guards front() and the median index below, which both need at least one measured text.
    ASSERT_FALSE(contrasts.empty());
    // Once sorted, the lowest contrast is first and the median sits at size / 2, the upper of the
    // middle two for an even count: index 2 of 4. Both are only reported here, not judged.
    std::sort(contrasts.begin(), contrasts.end());
    RecordProperty("lowestContrast", std::to_string(contrasts.front()));
    std::printf("lowest text contrast %.2f, median %.2f over %zu texts\n", contrasts.front(),
                contrasts[contrasts.size() / 2], contrasts.size());
}

// Gives names such as "1280x720AsMade". GoogleTest accepts only letters, digits and underscores
// here, and no two cases may share a name.
std::string LayoutName(const ::testing::TestParamInfo<std::tuple<WindowSize, LookCase>>& info) {
    const WindowSize& size = std::get<0>(info.param);
    return std::to_string(size.width) + "x" + std::to_string(size.height) + std::get<1>(info.param).name;
}

// Two sizes by four looks make eight runs of each of the four ScreensLayout tests, 32 in all;
// another size or look multiplies that.
INSTANTIATE_TEST_SUITE_P(Windows, ScreensLayout,
                         ::testing::Combine(::testing::Values(WindowSize{1280, 720}, WindowSize{1920, 1080}),
                                            ::testing::Values(LookCase{"AsMade", false, false},
                                                              LookCase{"LargeText", true, false},
                                                              LookCase{"HighContrast", false, true},
                                                              LookCase{"Both", true, true})),
                         LayoutName);

}  // namespace
}  // namespace kf::test
