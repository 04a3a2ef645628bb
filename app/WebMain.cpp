// Kanafall in a browser page: the engine with the web front end, the game's components and the
// start screen; the screens are in the page's file system at /screens. The game reaches its API
// at the page's own origin. window.kanafall.drive(request) answers driver requests.

#include <emscripten.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/GameComponents.h"
#include "app/StartGameOp.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Engine.h"
#include "platform/driver/Driver.h"
#include "platform/web/WebFrontEnd.h"

extern "C" void kf_web_expose_driver();
extern "C" void kf_web_origin(char* out, int size);

namespace {

constexpr const char* FIRST_SCREEN = "0-Preload";

struct Game {
    kf::Engine engine;
    kf::WebFrontEnd front;
    kf::Driver driver;
    std::string answer;
    Game()
        : engine({"/screens", "/data/settings.json"}),
          front(engine),
          driver(engine, front.Recorder(), front) {}
};

Game* game = nullptr;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* kf_web_drive(const char* request) {
    if (!game) return "{\"ok\":false,\"error\":\"the game has not started\"}";
    game->answer = game->driver.Answer(request);
    return game->answer.c_str();
}

int main() {
    kf::BuildSettings::LoadDefault("/");
    char origin[512] = {};
    kf_web_origin(origin, sizeof origin);
    if (origin[0]) kf::BuildSettings::Set("domain_url", origin);
    RegisterGameComponents();
    RegisterStartGameOp();
    std::error_code ec;
    std::filesystem::create_directories("/data", ec);
    // Lives for the page's life: the frame loop runs after main returns.
    game = new Game();
    game->engine.LoadScreen(FIRST_SCREEN);
    kf_web_expose_driver();
    game->front.Start();
    return 0;
}
