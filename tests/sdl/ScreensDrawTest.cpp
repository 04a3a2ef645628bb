// Every screen of the game loads and draws in the window without an error line.

#include <algorithm>

#include "app/GameComponents.h"
#include "tests/sdl/WindowFixture.h"

namespace kf::test {
namespace {

std::vector<std::string> ScreenNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(KANAFALL_SOURCE_SCREENS_DIR))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(WindowTest, EveryScreenLoadsAndDrawsWithoutAnErrorLine) {
    RegisterGameComponents();
    engine = std::make_unique<Engine>(EngineOptions{KANAFALL_SOURCE_SCREENS_DIR, {}});
    front = std::make_unique<SdlFrontEnd>(*engine, WindowOptions{});
    ASSERT_TRUE(front->Ok()) << front->Error();
    ASSERT_STREQ(front->VideoDriver(), "x11");
    auto names = ScreenNames();
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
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

}  // namespace
}  // namespace kf::test
