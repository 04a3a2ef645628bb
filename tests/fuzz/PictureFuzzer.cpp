// Picture decoding as the window does it: any bytes arriving as a cover download are drawn or
// refused with a log line, never a crash or an unbounded picture; the same goes for an SVG file
// among the sprites. The first byte picks the path, the rest is the picture.

#include <SDL.h>

#include <cstdint>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/ui/Image.h"
#include "platform/sdl/SpriteCache.h"
#include "tests/fuzz/FuzzSupport.h"

// SDL_image's SVG reader keeps a few bytes of some broken files: a leak in the system library,
// not ours (our sprites are whole, and downloaded SVGs never reach it). Its frames only show in
// the leak report when the unwinder walks the library's own frames.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:IMG_LoadSizedSVG_RW\n";
}

namespace {

kf::Engine* engine = nullptr;
SDL_Renderer* renderer = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kf::Log::SetEcho(false);
    // SDL keeps its error text in memory of its own made at the first error; made here, before
    // any input, it is not taken for a leak of the first input that fails to decode.
    SDL_SetError("none yet");
    std::filesystem::create_directory(kf::fuzz::ScratchDir() / "Sprites");
    engine = new kf::Engine({kf::fuzz::ScratchDir(), {}});
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 32, SDL_PIXELFORMAT_RGBA32);
    renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    FUZZ_CHECK(renderer != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool asSprite = data[0] & 1;
    const std::string_view bytes = kf::fuzz::Bytes(data + 1, size - 1);
    kf::Object& object = engine->CreateObject("Cover");
    kf::Image& image = object.AddComponent<kf::Image>();
    if (asSprite) {
        kf::fuzz::WriteFile(kf::fuzz::ScratchDir() / "Sprites" / "Fuzz.svg", bytes);
        image.SetSprite("Sprites/Fuzz");
    } else {
        image.SetSpriteBytes(std::string(bytes), "https://covers.example/fuzz.png");
    }
    {
        kf::SpriteCache cache(renderer, *engine);
        if (auto aspect = cache.Aspect(image.Sprite(), image.SpriteBytes())) FUZZ_CHECK(*aspect > 0.0f);
        if (SDL_Texture* texture = cache.Get(image.Sprite(), image.SpriteBytes(), 96, 64)) {
            int w = 0;
            int h = 0;
            FUZZ_CHECK(SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) == 0);
            FUZZ_CHECK(w <= kf::SpriteCache::MAX_PICTURE_SIDE && h <= kf::SpriteCache::MAX_PICTURE_SIDE);
        }
    }
    engine->Destroy(&object);
    engine->Step(1);
    kf::Log::TakeErrors();
    return 0;
}
