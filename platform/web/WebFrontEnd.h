#pragma once
// The game in a browser page: the frame loop on the browser's animation frames, the draw list
// painted on the page's canvas (WebCanvas), pointer and keyboard events from the page (WebInput),
// HTTP through fetch, the browser's collator, sound through Web Audio (WebAudio, which also
// records what plays, for the driver).

#include <memory>
#include <string>

#include "platform/core/DrawList.h"
#include "platform/driver/DriverHost.h"

namespace kf {

class Engine;
class HeadlessAudio;
class WebCanvas;
class WebInput;

class WebFrontEnd : public DriverHost {
  public:
    // Takes the page's canvas (the element with id "game") and gives the engine its backends.
    explicit WebFrontEnd(Engine& engine);
    ~WebFrontEnd() override;
    WebFrontEnd(const WebFrontEnd&) = delete;
    WebFrontEnd& operator=(const WebFrontEnd&) = delete;

    // Runs frames on the browser's animation frames from now on; returns at once.
    void Start();
    // One animation frame: the real time since the last one stepped, then the canvas painted
    // (unless nothing it shows changed).
    void RunOneFrame();
    HeadlessAudio* Recorder() { return recorder; }
    WebInput& Input() { return *input; }

    // The driver steps the engine itself; every frame it steps is painted.
    void AfterFrame() override;
    const DrawList* DrawFrame() override;
    // Canvas pixels as the page's CSS pixels.
    Vec2 FromScreenPixel(Vec2 pixel) const override;

  private:
    void UpdateScreenSize();

    Engine& engine;
    std::unique_ptr<WebCanvas> canvas;
    std::unique_ptr<WebInput> input;
    HeadlessAudio* recorder = nullptr;  // owned by the engine
    double lastFrameMs = 0.0;
};

}  // namespace kf
