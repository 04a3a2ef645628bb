// Prints how long each phase of the window's start-up took, as the game starts it with a screen
// named on the command line (default "6-Game"): SDL, window, renderer, fonts, the screen loaded,
// the first draw and present, and the sound device opened after it. Milliseconds from program
// start, and each phase's own share.
//   sdl_startup_phases 6-Game

#include <cstdio>
#include <string>

#include "app/GameComponents.h"
#include "app/StartGameOp.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/sdl/SdlFrontEnd.h"

int main(int argc, char** argv) {
    RegisterGameComponents();
    RegisterStartGameOp();
    kf::Engine engine;
    kf::SdlFrontEnd front(engine, kf::WindowOptions{});
    if (!front.Ok()) {
        std::fprintf(stderr, "%s\n", front.Error().c_str());
        return 1;
    }
    const kf::StartupTimes& t = front.Startup();
    double opened = t.fonts;
    engine.LoadScreen(argc > 1 ? argv[1] : "6-Game");
    engine.Step(kf::Clock::TICKS_PER_SECOND / 60);
    front.AfterFrame();
    struct Phase {
        const char* name;
        double end;
    };
    const Phase phases[] = {
        {"sdl", t.sdl},     {"window", t.window},        {"renderer", t.renderer},
        {"fonts", t.fonts}, {"first draw", t.firstDraw}, {"first present", t.firstPresent},
        {"audio", t.audio}};
    double last = 0;
    for (const Phase& p : phases) {
        std::printf("%-14s %8.1f ms  (+%.1f)\n", p.name, p.end, p.end - last);
        last = p.end;
    }
    std::printf("(screen loaded and first step between fonts %.1f ms and the first draw)\n", opened);
    return 0;
}
