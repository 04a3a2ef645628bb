/*
 * Opens an SDL window with its renderer, fonts, input and sound around an engine, and brings the
 * engine's frames to the screen. The constructor builds these in stages and sets ok only at its
 * end; the frame and capture methods do nothing useful until then. Frames come in two ways:
 * RunLoop steps the engine by real time, while AfterFrame draws for a caller that steps the engine
 * itself. Both ways, and Capture too, end in AfterPresent, which on the first present also opens
 * the sound device.
 */
#include "platform/sdl/SdlFrontEnd.h"
#include "platform/sdl/EspeakSpeech.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/headless/HeadlessAudio.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlInput.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/sdl/SpriteCache.h"
#include "platform/sdl/TextCache.h"

namespace kf {
namespace {

// The shortest time between two draws made by AfterFrame. A hundred steps that take 50 ms in all
// lead to about three draws, not a hundred.
constexpr double DRIVEN_FRAME_SECONDS = 1.0 / 60.0;

// Taken when the program is loaded, so the first-frame figure covers the whole start-up.
const auto PROGRAM_START = std::chrono::steady_clock::now();

// Uses the steady clock, so a change of the system time while starting cannot bend the figures.
double MsSinceStart() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - PROGRAM_START)
        .count();
}

// SDL allocates the string, so it is copied into the path and then freed with SDL_free. An empty
// path means SDL cannot tell, and ResourceDirs then skips the folders based on it.
std::filesystem::path ExecutableDir() {
    char* base = SDL_GetBasePath();
    if (!base) return {};
    std::filesystem::path dir(base);
    SDL_free(base);
    return dir;
}

}  // namespace

// The order is the search order. With the program in /opt/game/bin/ the first two entries are
// /opt/game/bin/resources and /opt/game/resources; the directory fixed at build time comes last.
std::vector<std::filesystem::path> SdlFrontEnd::ResourceDirs() {
    std::vector<std::filesystem::path> dirs;
    std::filesystem::path exe = ExecutableDir();
    if (!exe.empty()) {
        dirs.push_back(exe / "resources");
        // The base path ends in a separator, so its parent's parent is the folder above.
        dirs.push_back(exe.parent_path().parent_path() / "resources");
    }
    dirs.emplace_back(KANAFALL_RESOURCES_DIR);
    return dirs;
}

// A failed stage stores its message in error and returns instead of throwing, so the object exists
// and its destructor still runs. The started flags and null pointers tell the destructor how far
// this got.
SdlFrontEnd::SdlFrontEnd(Engine& e, WindowOptions o) : engine(e), options(std::move(o)) {
    // Set before SDL starts and before any texture exists: the scale quality is read when a
    // texture is created, so a later change would miss those already made.
    SdlInput::SetHints();
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        error = std::string("cannot start SDL: ") + SDL_GetError();
        return;
    }
    sdlStarted = true;
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    if (TTF_Init() != 0) {
        error = std::string("cannot start SDL_ttf: ") + TTF_GetError();
        return;
    }
    ttfStarted = true;
    startup.sdl = MsSinceStart();

    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    int width = options.width;
    int height = options.height;
    if (options.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        // Without a window manager nothing resizes the window to the desktop: it is opened at the
        // desktop's size, so the frame drawn for the desktop fills it.
        SDL_DisplayMode desktop{};
        // If the desktop size cannot be read, the size from the options stays in use.
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
            width = desktop.w;
            height = desktop.h;
        }
    }
    window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              std::max(1, width), std::max(1, height), flags);
    if (!window) {
        error = std::string("cannot open the window: ") + SDL_GetError();
        return;
    }
    SDL_SetWindowMinimumSize(window, 320, 180);
    startup.window = MsSinceStart();
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) {
        Log::Info(std::string("No accelerated renderer (") + SDL_GetError() + "), drawing in software");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer) {
        error = std::string("cannot create a renderer: ") + SDL_GetError();
        return;
    }
    startup.renderer = MsSinceStart();
    SDL_RendererInfo info{};
    // Read back from the renderer made, since a request for vsync need not be granted and the
    // software renderer was not asked for it. RunLoop decides from this whether it must sleep.
    if (SDL_GetRendererInfo(renderer, &info) == 0) vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    Log::Info(std::string("Window on video driver ") + VideoDriver() + ", renderer " +
              (info.name ? info.name : "?") + (vsync ? " with vsync" : " without vsync"));

    // The order matters from here: both caches need the renderer, and the drawer is built on both
    // caches.
    texts = std::make_unique<TextCache>(renderer);
    if (!texts->OpenFonts(error)) return;
    startup.fonts = MsSinceStart();
    sprites = std::make_unique<SpriteCache>(renderer, engine);
    input = std::make_unique<SdlInput>(engine, window, renderer);
    drawer = std::make_unique<SdlRenderer>(renderer, engine, *texts, *sprites);
    // For the window's figures: KANAFALL_KEPT_LAYER=0 paints every item each frame.
    if (const char* kept = std::getenv("KANAFALL_KEPT_LAYER"); kept && std::string(kept) == "0")
        drawer->SetKeptLayer(false);
    // Text input stays on (SDL starts it): with no text field focused, typing plays the field.
    SDL_StartTextInput();

    std::vector<std::filesystem::path> soundDirs;
    for (const auto& dir : ResourceDirs())
        soundDirs.push_back(dir / "Sounds");
    // The device is opened once the first frame shows (AfterPresent): finding one can take long.
    auto backend = std::make_unique<SdlAudio>(std::move(soundDirs), false);
    // The plain pointer is taken before the move, which leaves the unique_ptr empty. From then on
    // the engine owns the backend.
    audio = backend.get();
    engine.SetAudioBackend(std::move(backend));
    engine.SetSpeech(std::make_unique<EspeakSpeech>());
    UpdateScreenSize();
    // The first RunOneFrame measures its step from here, not from a counter of zero.
    lastFrameCounter = SDL_GetPerformanceCounter();
    ok = true;
}

// Takes things down in the reverse order of their making: the engine's sound and speech are
// replaced while SDL still runs, then the drawer goes before its caches, the caches before the
// renderer, and the libraries last.
SdlFrontEnd::~SdlFrontEnd() {
    // The engine outlives the window: its players keep a backend that needs no sound device.
    engine.SetSpeech(std::make_unique<HeadlessSpeech>());
    // Null when start-up stopped before the sound was made; the engine's backend was then not
    // replaced here and is left alone.
    if (audio) engine.SetAudioBackend(std::make_unique<HeadlessAudio>());
    audio = nullptr;
    drawer.reset();
    input.reset();
    sprites.reset();
    texts.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    if (ttfStarted) TTF_Quit();
    if (sdlStarted) {
        IMG_Quit();
        SDL_Quit();
    }
}

// Null when start-up failed before the sound was made, so callers must check.
HeadlessAudio* SdlFrontEnd::Recorder() {
    return audio ? &audio->Recorder() : nullptr;
}

// SDL gives null when no video driver runs; the empty string lets callers append the result to a
// message.
const char* SdlFrontEnd::VideoDriver() const {
    const char* name = SDL_GetCurrentVideoDriver();
    return name ? name : "";
}

SDL_Rect SdlFrontEnd::CanvasViewport() const {
    return drawer ? drawer->CanvasViewport() : SDL_Rect{};
}

// When the size cannot be read or is zero, the engine keeps the last good one rather than laying
// out for an empty screen.
void SdlFrontEnd::UpdateScreenSize() {
    int w = 0;
    int h = 0;
    // Pixels, not window points: on a high-DPI screen these are more.
    if (renderer && SDL_GetRendererOutputSize(renderer, &w, &h) == 0 && w > 0 && h > 0)
        engine.SetScreenSize({static_cast<float>(w), static_cast<float>(h)});
}

void SdlFrontEnd::PumpEvents() {
    if (!ok) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            quit = true;
        } else if (event.type == SDL_WINDOWEVENT) {
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                event.window.event == SDL_WINDOWEVENT_RESIZED)
                UpdateScreenSize();
            // Whatever the window event, the picture may need showing again, so the next draw must
            // not be skipped as unchanged.
            redrawNeeded = true;
        } else if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET) {
            drawer->ForgetKeptLayer();  // its pixels are gone
            redrawNeeded = true;
        } else {
            input->Handle(event);
        }
    }
    // Read once more even without a size event, so the engine has the current output size before
    // it steps or draws.
    UpdateScreenSize();
}

// When Draw reports that it painted nothing, nothing is presented and the last picture stays up. A
// pending redrawNeeded overrides onlyIfChanged, and is cleared only once a frame has really been
// painted.
void SdlFrontEnd::DrawAndPresent(bool onlyIfChanged) {
    if (!drawer->Draw(onlyIfChanged && !redrawNeeded)) return;
    redrawNeeded = false;
    if (!firstFrameLogged) startup.firstDraw = MsSinceStart();
    SDL_RenderPresent(renderer);
    AfterPresent();
}

// Every present must be followed by this call: it keeps the time AfterFrame measures from and the
// count. The part after the early return runs once.
void SdlFrontEnd::AfterPresent() {
    lastPresentCounter = SDL_GetPerformanceCounter();
    ++presents;
    if (firstFrameLogged) return;
    firstFrameLogged = true;
    startup.firstPresent = MsSinceStart();
    Log::Info("First frame drawn " + std::to_string(static_cast<long long>(startup.firstPresent)) +
              " ms after start");
    if (audio) audio->OpenDevice();
    startup.audio = MsSinceStart();
}

// Events are pumped before the step, so input that has arrived is already queued when the engine
// runs.
void SdlFrontEnd::RunOneFrame() {
    if (!ok) return;
    PumpEvents();
    std::uint64_t now = SDL_GetPerformanceCounter();
    double seconds =
        static_cast<double>(now - lastFrameCounter) / static_cast<double>(SDL_GetPerformanceFrequency());
    lastFrameCounter = now;
    // A stall (a dragged window, a slow disk) is run as one short frame: see MAX_FRAME_SECONDS.
    engine.StepSeconds(seconds);
    DrawAndPresent(!paintEveryFrame);
}

int SdlFrontEnd::RunLoop() {
    if (!ok) return 1;
    int refresh = 60;
    SDL_DisplayMode mode{};
    if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0) refresh = mode.refresh_rate;
    const double frameSeconds = 1.0 / refresh;
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    // Restarted here so that time spent between construction and the loop does not count as part
    // of the first step.
    lastFrameCounter = SDL_GetPerformanceCounter();
    while (!quit) {
        std::uint64_t start = SDL_GetPerformanceCounter();
        RunOneFrame();
        // At 60 Hz a frame is 16.7 ms. With vsync, a frame that took 3 ms was not held by the
        // display, so the loop sleeps 13 ms; one that took 10 ms is over half and is left to
        // vsync. Without vsync the 10 ms frame sleeps 6 ms.
        double took = static_cast<double>(SDL_GetPerformanceCounter() - start) / frequency;
        // Vsync paces the loop; where it does not block (no vsync, a hidden window) we sleep.
        if ((!vsync || took < frameSeconds * 0.5) && took < frameSeconds)
            SDL_Delay(static_cast<Uint32>((frameSeconds - took) * 1000.0));
    }
    return 0;
}

void SdlFrontEnd::AfterFrame() {
    if (!ok) return;
    PumpEvents();
    // The driver may step many frames at once: draw only as often as the screen can show them,
    // so a long `step` is not held to the display's rate. Screenshots always draw afresh.
    double since = static_cast<double>(SDL_GetPerformanceCounter() - lastPresentCounter) /
                   static_cast<double>(SDL_GetPerformanceFrequency());
    // Zero stands for nothing presented yet, so the first call draws at once.
    if (lastPresentCounter == 0 || since >= DRIVEN_FRAME_SECONDS) DrawAndPresent();
}

bool SdlFrontEnd::Capture(std::vector<std::uint32_t>& pixels, int& width, int& height) {
    if (!ok) return false;
    drawer->Draw();
    if (!firstFrameLogged) startup.firstDraw = MsSinceStart();
    if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0 || width <= 0 || height <= 0) return false;
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    // Read before the present, because the back buffer's content is not defined after it. The row
    // length is in bytes: 1280 pixels make 5120.
    bool read = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                     width * static_cast<int>(sizeof(std::uint32_t))) == 0;
    SDL_RenderPresent(renderer);
    AfterPresent();
    return read;
}

// Scales only and does not flip y. With a window 1280 points wide and an output of 2560 pixels, x
// = 400 becomes 200. Without a window or a usable output size the pixel comes back unchanged.
Vec2 SdlFrontEnd::FromScreenPixel(Vec2 pixel) const {
    int w = 0;
    int h = 0;
    int ow = 0;
    int oh = 0;
    if (!window || !renderer) return pixel;
    SDL_GetWindowSize(window, &w, &h);
    if (SDL_GetRendererOutputSize(renderer, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return pixel;
    return {pixel.x * static_cast<float>(w) / static_cast<float>(ow),
            pixel.y * static_cast<float>(h) / static_cast<float>(oh)};
}

const DrawList* SdlFrontEnd::DrawFrame() {
    return ok ? &drawer->BuildList() : nullptr;
}

bool SdlFrontEnd::Screenshot(const std::string& path, std::string& reason) {
    std::vector<std::uint32_t> pixels;
    int w = 0;
    int h = 0;
    if (!Capture(pixels, w, h)) {
        reason = ok ? std::string("cannot read the window: ") + SDL_GetError() : "no window: " + error;
        return false;
    }
    // The surface uses the vector's memory without copying it, so pixels must outlive the surface;
    // freeing the surface leaves that memory alone.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        pixels.data(), w, h, 32, w * static_cast<int>(sizeof(std::uint32_t)), SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        reason = SDL_GetError();
        return false;
    }
    bool saved = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    if (!saved) reason = std::string("cannot write ") + path + ": " + IMG_GetError();
    return saved;
}

}  // namespace kf
