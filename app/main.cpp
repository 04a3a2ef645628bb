// Kanafall: picks the front end (window or headless driver), sets up the engine's facilities and
// opens the first screen.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "app/GameComponents.h"
#include "app/StartGameOp.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/curl/CurlHttpBackend.h"
#include "platform/driver/Driver.h"
#include "platform/headless/HeadlessAudio.h"
#include "platform/icu/IcuCollator.h"
#if KANAFALL_HAVE_SDL
#include "platform/sdl/SdlFrontEnd.h"
#endif

namespace {

constexpr const char* FIRST_SCREEN = "0-Preload";

// Zero sizes and empty strings mean "not given": main then keeps the window's own default size,
// DataDir searches the environment, and OpenFirstScreen falls back to FIRST_SCREEN.
struct Options {
    bool headless = false;
    bool drive = false;
    bool fullscreen = false;
    int width = 0;
    int height = 0;
    std::string dataDir;
    std::string screen;
};

void Usage() {
    std::cerr << "usage: kanafall [--headless] [--drive] [--data-dir DIR] [--screen NAME] [--fullscreen]\n"
                 "                [--window WIDTHxHEIGHT]\n"
                 "  --headless --drive  no window; JSON requests on stdin, answers on stdout\n"
                 "  --drive             the same protocol with the window\n"
                 "  --screen NAME       open that screen instead of the start screen\n"
                 "  --window WxH        the window's size in pixels (default 1280x720)\n";
}

// Fills `o` from left to right, so a repeated option keeps its last value. Returns false on an
// unknown option, a missing value or a bad size; `o` may then be half filled, and main leaves
// without using it.
bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&](std::string& into) {
            // `i` is captured by reference, so taking a value also moves the loop past it. With
            // "--data-dir" as the last argument there is nothing to take and parsing fails.
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--drive") {
            o.drive = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--data-dir") {
            if (!next(o.dataDir)) return false;
        } else if (a == "--screen") {
            if (!next(o.screen)) return false;
        } else if (a == "--window") {
            std::string size;
            // Both numbers must be read and be positive: "800x600" gives 800 and 600, "800" yields
            // one number and fails, and "0x600" fails on the width.
            if (!next(size) || std::sscanf(size.c_str(), "%dx%d", &o.width, &o.height) != 2 || o.width <= 0 ||
                o.height <= 0)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// Tries the option, then XDG_DATA_HOME, then HOME, then a folder under the working directory. A
// variable that is set but empty counts as unset; otherwise the path would become relative to the
// working directory.
std::filesystem::path DataDir(const Options& o) {
    if (!o.dataDir.empty()) return o.dataDir;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "kanafall";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "kanafall";
    return std::filesystem::current_path() / "kanafall-data";
}

std::filesystem::path ExecutableDir() {
    std::error_code ec;
    // /proc/self/exe is a Linux link to the running program, so the build settings are found
    // wherever it was started from. The error_code form keeps a failed read from throwing.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

// A missing default screen is skipped quietly, but a screen named by the user is passed to
// LoadScreen even when its file does not exist, so the request is not dropped here.
void OpenFirstScreen(kf::Engine& engine, const Options& o) {
    std::string screen = o.screen.empty() ? FIRST_SCREEN : o.screen;
    if (std::filesystem::exists(engine.ScreensDir() / (screen + ".json")) || !o.screen.empty())
        engine.LoadScreen(screen);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // Headless without the driver is refused, since that mode has neither a window nor a request
    // stream to run it. Bad usage exits with 2, a window that cannot be opened with 1.
    if (!Parse(argc, argv, options) || (options.headless && !options.drive)) {
        Usage();
        return 2;
    }
    // Must come before the HTTP backend is built below, which takes its limits and "ca_file" from
    // these settings.
    kf::BuildSettings::LoadDefault(ExecutableDir());
    RegisterGameComponents();
    RegisterStartGameOp();

    std::filesystem::path dataDir = DataDir(options);
    kf::Engine engine({{}, dataDir / "settings.json"});
    engine.SetHttpBackend(std::make_unique<kf::CurlHttpBackend>(kf::BuildSettings::HttpLimitsFromSettings(),
                                                                kf::BuildSettings::Get("ca_file")));
    engine.SetCollator(std::make_unique<kf::IcuCollator>());

    if (options.headless) {
        auto audio = std::make_unique<kf::HeadlessAudio>();
        // Keeps a plain pointer for the driver before ownership moves to the engine. The engine is
        // declared first and so outlives the driver that uses the pointer.
        kf::HeadlessAudio* recorder = audio.get();
        engine.SetAudioBackend(std::move(audio));
        engine.SetSpeech(std::make_unique<kf::HeadlessSpeech>());
        OpenFirstScreen(engine, options);
        kf::DriverHost host;
        kf::Driver driver(engine, recorder, host);
        return driver.Run(std::cin, std::cout);
    }

#if KANAFALL_HAVE_SDL
    kf::WindowOptions window;
    window.fullscreen = options.fullscreen;
    if (options.width > 0) {
        window.width = options.width;
        window.height = options.height;
    }
    kf::SdlFrontEnd front(engine, window);
    if (!front.Ok()) {
        std::cerr << "kanafall: " << front.Error() << "\n";
        return 1;
    }
    OpenFirstScreen(engine, options);
    if (options.drive) {
        kf::Driver driver(engine, front.Recorder(), front);
        return driver.Run(std::cin, std::cout);
    }
    return front.RunLoop();
#else
    std::cerr << "kanafall: this build has no window; use --headless --drive\n";
    return 1;
#endif
}
