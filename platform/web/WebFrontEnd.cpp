/*
 * Joins the engine to the page and moves it by one of two paths: the browser's animation frames
 * call RunOneFrame through the Frame callback, or a driver steps the engine and calls AfterFrame.
 * Both paths refresh the screen size before painting, so the draw list is built for the canvas as
 * it is now.
 */
#include "platform/web/WebFrontEnd.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Speech.h"
#include "platform/headless/HeadlessAudio.h"
#include "platform/web/WebAudio.h"
#include "platform/web/WebCanvas.h"
#include "platform/web/WebCollator.h"
#include "platform/web/WebHttpBackend.h"
#include "platform/web/WebInput.h"

extern "C" void kf_web_canvas_size(int* out);
extern "C" void kf_web_canvas_place(float* out);

namespace kf {
namespace {

void Frame(void* self) {
    static_cast<WebFrontEnd*>(self)->RunOneFrame();
}

}  // namespace

WebFrontEnd::WebFrontEnd(Engine& e) : engine(e) {
    canvas = std::make_unique<WebCanvas>(engine);
    input = std::make_unique<WebInput>(engine);
    auto audio = std::make_unique<WebAudio>();
    // The engine takes the backend over on the next line, so the raw pointer has to be read first.
    recorder = audio.get();
    engine.SetAudioBackend(std::move(audio));
    engine.SetSpeech(std::make_unique<HeadlessSpeech>());
    engine.SetCollator(std::make_unique<WebCollator>());
    engine.SetHttpBackend(std::make_unique<WebHttpBackend>());
    UpdateScreenSize();
}

WebFrontEnd::~WebFrontEnd() = default;

void WebFrontEnd::UpdateScreenSize() {
    int size[2] = {1, 1};
    kf_web_canvas_size(size);
    engine.SetScreenSize({static_cast<float>(size[0]), static_cast<float>(size[1])});
}

void WebFrontEnd::Start() {
    // Set before the loop starts; from its initial 0, the first frame would count all the time
    // since the browser's clock began.
    lastFrameMs = emscripten_get_now();
    // 0 frames a second: on the browser's animation frames.
    emscripten_set_main_loop_arg(Frame, this, 0, false);
}

void WebFrontEnd::RunOneFrame() {
    double now = emscripten_get_now();
    double seconds = (now - lastFrameMs) / 1000.0;
    lastFrameMs = now;
    UpdateScreenSize();
    // A hidden tab gets no frames: the first one back runs as one short frame (MAX_FRAME_SECONDS).
    engine.StepSeconds(seconds > 0.0 ? seconds : 0.0);
    canvas->Paint(true);
}

void WebFrontEnd::AfterFrame() {
    UpdateScreenSize();
    canvas->Paint(true);
}

Vec2 WebFrontEnd::FromScreenPixel(Vec2 pixel) const {
    float place[4] = {0.0f, 0.0f, 1.0f, 1.0f};  // the canvas's left and top, CSS pixels per canvas pixel
    kf_web_canvas_place(place);
    // With the canvas at (10, 20) and half a CSS pixel per canvas pixel, pixel (100, 40) becomes
    // (60, 40).
    return {place[0] + pixel.x * place[2], place[1] + pixel.y * place[3]};
}

const DrawList* WebFrontEnd::DrawFrame() {
    UpdateScreenSize();
    return &canvas->BuildList();
}

}  // namespace kf
