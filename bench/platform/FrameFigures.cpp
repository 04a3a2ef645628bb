// Prints frame-time figures of screens in the window: for each screen named on the command line,
// the p50, p90, p99 and worst of one frame of the game loop (events, step, draw, present) over
// 600 frames, with vsync off, the p50 of the processor time the frame took on the game's own
// thread (the GL driver's rasteriser threads not counted), which a loaded machine disturbs less,
// and the processor time of all threads a frame (theirs counted).
// "game=FILE" starts a challenge game with the words body in FILE and lets rows fill the field for
// 40 s first; "full=FILE" calls rows in quickly until all six rows of the field are full, then
// holds them. "--size WxH" first sets the window size (default 1280x720); "--paint-all" then
// paints every frame, also those that look like the last (which the game loop skips);
// "--plain-paint" paints without the window's shortcuts (every item whole and blended, also what
// cannot show, and no kept layer); "--no-kept-layer" leaves out the kept layer alone.
//   sdl_frame_figures --size 1920x1080 Gallery game=/tmp/words.json full=/tmp/words.json

#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <fstream>
#include <sstream>
#include <string>

#include "app/GameComponents.h"
#include "app/StartGameOp.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/driver/DriverOps.h"
#include "platform/sdl/SdlFrontEnd.h"
#include "platform/sdl/SdlRenderer.h"
#include "playfield/AI.h"
#include "playfield/Spawner.h"

int main(int argc, char** argv) {
    RegisterGameComponents();
    RegisterStartGameOp();
    kf::WindowOptions window;
    int first = 1;
    bool paintAll = false;
    bool plainPaint = false;
    bool noLayer = false;
    for (; first < argc && std::string(argv[first]).rfind("--", 0) == 0; ++first) {
        std::string flag = argv[first];
        if (flag == "--size" && first + 1 < argc) {
            std::sscanf(argv[++first], "%dx%d", &window.width, &window.height);
        } else if (flag == "--paint-all") {
            paintAll = true;
        } else if (flag == "--plain-paint") {
            plainPaint = true;
        } else if (flag == "--no-kept-layer") {
            noLayer = true;
        } else {
            std::fprintf(stderr, "unknown option %s\n", flag.c_str());
            return 2;
        }
    }
    // Frames are timed as fast as they go, not at the display's pace.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    kf::Engine engine;
    kf::SdlFrontEnd front(engine, window);
    if (!front.Ok()) {
        std::fprintf(stderr, "%s\n", front.Error().c_str());
        return 1;
    }
    front.SetPaintEveryFrame(paintAll);
    front.Drawer().SetPaintShortcuts(!plainPaint);
    front.Drawer().SetKeptLayer(!noLayer);
    constexpr std::int64_t FRAME = kf::Clock::TICKS_PER_SECOND / 60;
    for (int i = first; i < argc; ++i) {
        std::string arg = argv[i];
        int warmFrames = 60;
        bool full = arg.rfind("full=", 0) == 0;
        if (arg.rfind("game=", 0) == 0 || full) {
            std::ifstream in(arg.substr(5));
            std::stringstream words;
            words << in.rdbuf();
            kf::Value request = kf::Value::MakeObject();
            request.Set("mode", "challenge");
            request.Set("words", words.str());
            (*kf::DriverOps::Find("start_game"))(request);
            warmFrames = 40 * 60;
            if (full) {
                AI::ai->spawnEverySeconds = 1.2f;
                warmFrames = 0;
                // Six rows of eight, then no more rows while the figures are taken.
                for (int f = 0; f < 60 * 60 && engine.FindAllWithTag("Block").size() < 48; ++f) {
                    engine.Step(FRAME);
                    front.AfterFrame();
                }
                Spawner::spawner->updateSpawnSeconds = false;
                AI::ai->spawnEverySeconds = 1e9f;
                warmFrames = 5 * 60;
            }
        } else if (!engine.LoadScreen(arg)) {
            continue;
        }
        for (int f = 0; f < warmFrames; ++f) {
            engine.Step(FRAME);
            front.AfterFrame();
        }
        auto cpuMs = [](clockid_t clock) {
            timespec t{};
            clock_gettime(clock, &t);
            return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
        };
        auto threadMs = [&] { return cpuMs(CLOCK_THREAD_CPUTIME_ID); };
        auto processMs = [&] { return cpuMs(CLOCK_PROCESS_CPUTIME_ID); };
        std::vector<double> ms;
        std::vector<double> cpu;
        std::uint64_t presentsBefore = front.PresentCount();
        std::uint64_t layerPaintsBefore = front.Drawer().LayerPaints();
        double processStart = processMs();
        for (int f = 0; f < 600; ++f) {
            auto start = std::chrono::steady_clock::now();
            double cpuStart = threadMs();
            front.RunOneFrame();
            cpu.push_back(threadMs() - cpuStart);
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        // Processor time of every thread, the GL driver's rasterisers included: the work a frame
        // costs, less disturbed by a loaded machine than its wall time.
        double processPerFrame = (processMs() - processStart) / 600.0;
        std::sort(ms.begin(), ms.end());
        std::sort(cpu.begin(), cpu.end());
        std::printf(
            "%s %dx%d: objects %zu, frame p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms, "
            "thread cpu p50 %.2f ms, all threads' cpu %.2f ms a frame, %d of 600 frames painted, %zu items "
            "(%zu left out whole or in part, %zu from the kept layer, which was painted %d times)\n",
            engine.ScreenName().c_str(), window.width, window.height, engine.Objects().size(),
            ms[ms.size() / 2], ms[ms.size() * 90 / 100], ms[ms.size() * 99 / 100], ms.back(),
            cpu[cpu.size() / 2], processPerFrame, static_cast<int>(front.PresentCount() - presentsBefore),
            front.DrawFrame()->Size(), front.Drawer().LeftOut(), front.Drawer().LayerItems(),
            static_cast<int>(front.Drawer().LayerPaints() - layerPaintsBefore));
    }
    return 0;
}
