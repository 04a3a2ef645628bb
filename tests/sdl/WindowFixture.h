#pragma once
// A real window for one test: an engine over a folder of small screens (with the game's sprites
// beside them), the SDL front end, and pixel reads of what it draws.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/icu/IcuCollator.h"
#include "platform/sdl/SdlFrontEnd.h"
#include "tests/platform/TestScreens.h"

namespace kf::test {

struct Rgb {
    int r, g, b;
};

class WindowTest : public ::testing::Test {
  protected:
    static constexpr int WIDTH = 960;
    static constexpr int HEIGHT = 540;

    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
        KeepGlDriverLoaded();
        std::error_code ec;
        std::filesystem::create_directory_symlink(
            std::filesystem::path(KANAFALL_SOURCE_SCREENS_DIR) / "Sprites", screens.Dir() / "Sprites", ec);
        Log::TakeErrors();
    }
    void TearDown() override {
        front.reset();
        engine.reset();
    }

    // Mesa's GL driver is opened by libGL and closed again with the window; kept open, the leak
    // checker can still name it when it reports what the driver keeps (see lsan.supp).
    static void KeepGlDriverLoaded() {
        static void* const KEPT = SDL_LoadObject("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so");
        (void)KEPT;
    }

    // Opens the window over `json` as the screen "Test".
    void Open(const std::string& json, int width = WIDTH, int height = HEIGHT, bool fullscreen = false) {
        screens.Write("Test", json);
        engine = std::make_unique<Engine>(EngineOptions{screens.Dir(), {}});
        engine->SetCollator(std::make_unique<IcuCollator>());
        WindowOptions options;
        options.width = width;
        options.height = height;
        options.fullscreen = fullscreen;
        front = std::make_unique<SdlFrontEnd>(*engine, options);
        ASSERT_TRUE(front->Ok()) << front->Error();
        // Without DISPLAY, SDL would quietly draw offscreen and prove nothing about the window.
        ASSERT_STREQ(front->VideoDriver(), "x11");
        ASSERT_TRUE(engine->LoadScreen("Test"));
        engine->Step(FRAME);
        front->AfterFrame();
    }

    void Capture() { ASSERT_TRUE(front->Capture(pixels, width, height)); }
    // A pixel of the last capture, y growing downward as in the window.
    Rgb At(int x, int y) const {
        std::uint32_t p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                 static_cast<std::size_t>(x)];
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                static_cast<int>(p & 0xFF)};
    }
    template <class Pred>
    int Count(Pred pred, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
                if (pred(At(x, y))) ++n;
        return n;
    }

    TempScreens screens;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<SdlFrontEnd> front;
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
};

}  // namespace kf::test
