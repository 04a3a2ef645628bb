#pragma once
// Pictures as textures. Resource sprites come from the screens folder ("Sprites/Block" → its .svg
// or .png); SVGs are rasterised at the size they are drawn (in small steps, so a growing sprite
// does not rasterise every frame). Downloaded pictures are decoded from their bytes once. A file
// that is missing or does not decode draws nothing and is logged once.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/core/Math.h"
#include "platform/core/PictureHeader.h"

namespace kf {

class Engine;

class SpriteCache {
  public:
    static constexpr int MAX_PICTURE_SIDE = kf::MAX_PICTURE_SIDE;

    SpriteCache(SDL_Renderer* renderer, const Engine& engine);
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    using Bytes = std::shared_ptr<const std::string>;
    // A picture (a sprite by resource path, or downloaded bytes named `sprite`) for a rect of
    // `pixelW` x `pixelH`; null when there is none to draw.
    SDL_Texture* Get(const std::string& sprite, const Bytes& bytes, int pixelW, int pixelH);
    // The picture's own size in its pixels (an SVG's view box), when it has one.
    std::optional<Vec2> Size(const std::string& sprite, const Bytes& bytes);
    // The picture's own proportions (width / height), for images that keep their aspect.
    std::optional<float> Aspect(const std::string& sprite, const Bytes& bytes);
    // For an SVG sprite whose picture, at its own size, is the same in every column between its
    // left and right borders and in every row between its top and bottom ones (a plain rounded
    // panel): that border in the picture's pixels. Such a picture drawn large is drawn from its
    // corners, so it is never rasterised at full size. Checked once per sprite.
    std::optional<int> PlainBorder(const std::string& sprite);
    // The part `crop` (the picture's pixels, y down) of an SVG sprite rasterised at w x h.
    SDL_Texture* GetPart(const std::string& sprite, const Rect& crop, int w, int h);
    void EndFrame();
    std::uint64_t RasterCount() const { return rasterCount; }

    // The pixel size an SVG is rasterised at for a drawn size: exact for small sprites, else the
    // next step of about 3 %.
    static int RasterSide(int drawn);

  private:
    struct Source {
        bool ok = false;
        bool svg = false;
        std::string data;                               // SVG text or the picture file's bytes
        Vec2 size;                                      // its own size; (0, 0) for an SVG that gives none
        Vec2 origin;                                    // an SVG's view box origin
        std::optional<std::optional<int>> plainBorder;  // set once checked
    };
    struct Entry {
        SDL_Texture* texture = nullptr;
        std::shared_ptr<const std::string> bytes;  // keeps a downloaded picture's key unique
        std::uint64_t lastUsed = 0;
    };
    const Source& SourceOf(const std::string& sprite);
    SDL_Texture* Decode(const std::string& data, const std::string& name);
    SDL_Texture* RasteriseSvg(const Source& source, const std::string& name, int w, int h,
                              const Rect* crop = nullptr);
    // Takes ownership of `surface` (which may be null) and logs a failure under `name`.
    SDL_Texture* ToTexture(SDL_Surface* surface, const std::string& name);
    void Failed(const std::string& name);

    SDL_Renderer* renderer;
    const Engine& engine;
    std::unordered_map<std::string, Source> sources;
    std::unordered_map<std::string, Entry> entries;
    std::unordered_map<std::string, bool> reported;
    std::uint64_t frame = 0;
    std::uint64_t rasterCount = 0;
};

}  // namespace kf
