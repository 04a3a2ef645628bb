#pragma once
// The game in a desktop (or phone) window: SDL2 drawing, input, text and sound around the engine.
// It runs the real-time frame loop itself, or draws after each frame the driver steps.

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/driver/DriverHost.h"

namespace kf {

class Engine;
class HeadlessAudio;
class SdlAudio;
class SdlInput;
class SdlRenderer;
class SpriteCache;
class TextCache;

// Milliseconds from program start to the end of each start-up phase, for the start-up figures.
struct StartupTimes {
    double sdl = 0;       // SDL, SDL_image and SDL_ttf started
    double window = 0;    // window open
    double renderer = 0;  // renderer made
    double fonts = 0;     // fonts found and the first one open
    double firstDraw = 0;
    double firstPresent = 0;
    double audio = 0;  // sound device open (after the first present)
};

struct WindowOptions {
    bool fullscreen = false;
    int width = 1280;
    int height = 720;
    std::string title = "Kanafall";
};

class SdlFrontEnd : public DriverHost {
  public:
    // Opens the window, the renderer, the fonts and the sound; gives the engine its audio backend.
    SdlFrontEnd(Engine& engine, WindowOptions options);
    ~SdlFrontEnd() override;
    SdlFrontEnd(const SdlFrontEnd&) = delete;
    SdlFrontEnd& operator=(const SdlFrontEnd&) = delete;

    bool Ok() const { return ok; }
    const std::string& Error() const { return error; }
    // Everything played (the window's audio backend records as it plays), for the driver.
    HeadlessAudio* Recorder();

    // Runs frames in real time until the window closes; returns the exit code.
    int RunLoop();
    // One frame of that loop: events, a step of the real time since the last one, drawing (a frame
    // that would look just like the last one is neither drawn nor presented).
    void RunOneFrame();
    // Handles window events and draws the frame, at most once a display frame (the driver steps
    // the engine itself, often many frames at once).
    void AfterFrame() override;
    // Writes a PNG of what the window shows.
    bool Screenshot(const std::string& path, std::string& error) override;
    // The draw list of the frame as the window would draw it now, measured with its fonts.
    const DrawList* DrawFrame() override;
    // Output pixels as the window's points (fewer on a high-density display).
    Vec2 FromScreenPixel(Vec2 pixel) const override;
    // Draws a frame and reads it back as 32-bit ARGB pixels (row by row from the top).
    bool Capture(std::vector<std::uint32_t>& pixels, int& width, int& height);

    bool QuitRequested() const { return quit; }
    SDL_Window* Window() const { return window; }
    SDL_Renderer* Renderer() const { return renderer; }
    const char* VideoDriver() const;
    TextCache& Texts() { return *texts; }
    SpriteCache& Sprites() { return *sprites; }
    SdlRenderer& Drawer() { return *drawer; }
    SdlInput& Input() { return *input; }
    SdlAudio* Audio() { return audio; }
    const StartupTimes& Startup() const { return startup; }
    std::uint64_t PresentCount() const { return presents; }
    // Paints every frame of RunOneFrame even when nothing changed (for figures of the paint).
    void SetPaintEveryFrame(bool value) { paintEveryFrame = value; }
    SDL_Rect CanvasViewport() const;
    // Where the game's sound files are looked for, first match wins.
    static std::vector<std::filesystem::path> ResourceDirs();

  private:
    void PumpEvents();
    void DrawAndPresent(bool onlyIfChanged = false);
    void AfterPresent();
    void UpdateScreenSize();

    Engine& engine;
    WindowOptions options;
    bool ok = false;
    std::string error;
    bool quit = false;
    bool sdlStarted = false;
    bool ttfStarted = false;
    bool firstFrameLogged = false;
    bool redrawNeeded = true;  // the window was uncovered or resized: the next frame paints anyway
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool vsync = false;
    std::unique_ptr<TextCache> texts;
    std::unique_ptr<SpriteCache> sprites;
    std::unique_ptr<SdlInput> input;
    std::unique_ptr<SdlRenderer> drawer;
    SdlAudio* audio = nullptr;  // owned by the engine
    std::uint64_t lastFrameCounter = 0;
    std::uint64_t lastPresentCounter = 0;
    StartupTimes startup;
    std::uint64_t presents = 0;
    bool paintEveryFrame = false;
};

}  // namespace kf
