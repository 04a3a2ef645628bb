/*
 * Reads pictures once into `sources` and keeps the textures made from them in `entries`, both
 * keyed by strings. A request goes from the sprite's name to its source, then to a key that
 * carries the drawn size if the picture is an SVG, and only a key not yet in `entries` is
 * rasterised or decoded. Failures are stored too, so they cost no new work on the next frame.
 * EndFrame moves the counter that dates the entries and throws old textures away, so it has to run
 * once a frame; sources stay for the life of the cache.
 */
#include "platform/sdl/SpriteCache.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/PictureHeader.h"
#include "platform/core/WholeFile.h"

namespace kf {
namespace {

// EndFrame looks only on every 60th frame, so a texture goes 301 to 360 frames after its last use.
constexpr std::uint64_t UNUSED_FRAMES = 300;

// A number of an SVG's size attributes; 0 when it is none (the patterns admit ".", "e", "1e99").
float SizeNumber(const std::string& text) {
    char* end = nullptr;
    float value = std::strtof(text.c_str(), &end);
    return end != text.c_str() && std::isfinite(value) ? value : 0.0f;
}

// An SVG's own size: its viewBox, else its width and height; (0, 0) when it gives none. `origin`
// gets the view box's origin.
Vec2 SvgSize(const std::string& svg, Vec2& origin) {
    static const std::regex VIEW_BOX(
        R"re(viewBox\s*=\s*["']\s*([-\d.eE+]+)[\s,]+([-\d.eE+]+)[\s,]+([\d.eE+]+)[\s,]+([\d.eE+]+))re");
    // The leading space in the pattern keeps stroke-width from being taken for width. Only the
    // digits are captured, so "24px" reads as 24.
    static const std::regex WIDTH(R"re(\swidth\s*=\s*["']([\d.]+))re");
    static const std::regex HEIGHT(R"re(\sheight\s*=\s*["']([\d.]+))re");
    std::size_t start = svg.find("<svg");
    std::size_t end = start == std::string::npos ? start : svg.find('>', start);
    if (end == std::string::npos) return {};
    std::string tag = svg.substr(start, end - start);
    std::smatch m;
    float w = 0;
    float h = 0;
    origin = {};
    if (std::regex_search(tag, m, VIEW_BOX)) {
        origin = {SizeNumber(m[1].str()), SizeNumber(m[2].str())};
        w = SizeNumber(m[3].str());
        h = SizeNumber(m[4].str());
    } else {
        std::smatch mh;
        if (std::regex_search(tag, m, WIDTH) && std::regex_search(tag, mh, HEIGHT)) {
            w = SizeNumber(m[1].str());
            h = SizeNumber(mh[1].str());
        }
    }
    // Aspect divides these two, so a pair whose quotient overflows a float (1e30 by 1e-30) counts
    // as no size.
    return w > 0 && h > 0 && std::isfinite(w / h) ? Vec2{w, h} : Vec2{};
}

// The SVG with its outer size set to the drawn pixels and its proportions free, so a stretched
// sprite (a timer bar, a wide panel) is drawn crisp at its real shape, not scaled after.
// With a `viewBox` it shows only that part of the picture.
std::string SizedSvg(const std::string& svg, int w, int h, const std::string& viewBox = {}) {
    static const std::regex SIZE_ATTRS(R"re(\s(width|height|preserveAspectRatio)\s*=\s*("[^"]*"|'[^']*'))re");
    static const std::regex VIEW_BOX_ATTR(R"re(\sviewBox\s*=\s*("[^"]*"|'[^']*'))re");
    std::size_t start = svg.find("<svg");
    std::size_t end = start == std::string::npos ? start : svg.find('>', start);
    if (end == std::string::npos) return svg;
    // The slash of a self-closing tag stays outside `tag`, so the new attributes land before it.
    if (end > start && svg[end - 1] == '/') --end;
    // For 64 x 32, a root tag with width="10" viewBox="0 0 10 10" ends up with viewBox="0 0 10 10"
    // width="64" height="32" preserveAspectRatio="none".
    std::string tag = std::regex_replace(svg.substr(start, end - start), SIZE_ATTRS, "");
    if (!viewBox.empty()) tag = std::regex_replace(tag, VIEW_BOX_ATTR, "") + " viewBox=\"" + viewBox + "\"";
    tag += " width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
           "\" preserveAspectRatio=\"none\"";
    return svg.substr(0, start) + tag + svg.substr(end);
}

// Whether two pixels of a 32-bit surface differ by at most a step of rounding in any channel.
bool SamePixel(const SDL_Surface* s, int x0, int y0, int x1, int y1) {
    // Four bytes a pixel are assumed and the surface must be locked; PlainBorder sees to both
    // before it gets here.
    const auto* a = static_cast<const Uint8*>(s->pixels) + y0 * s->pitch + x0 * 4;
    const auto* b = static_cast<const Uint8*>(s->pixels) + y1 * s->pitch + x1 * 4;
    for (int c = 0; c < 4; ++c)
        if (std::abs(a[c] - b[c]) > 1) return false;
    return true;
}

// The smallest border outside which every column (or, with `rows`, every row) of the picture
// equals its middle one; -1 when there is none narrower than a third of the side.
int UniformBorder(const SDL_Surface* s, bool rows) {
    int side = rows ? s->h : s->w;
    int across = rows ? s->w : s->h;
    int middle = side / 2;
    auto same = [&](int i) {
        for (int j = 0; j < across; ++j)
            if (rows ? !SamePixel(s, j, i, j, middle) : !SamePixel(s, i, j, middle, j)) return false;
        return true;
    };
    // Starts at the middle and gives up one column (or row) on each side while both equal the
    // middle one. With a side of 48 whose columns 10 to 37 are alike, it stops at 10 because
    // column 9 or 38 differs, and 10 is returned. A border of 16 would be refused, as 16 * 3 is
    // not below 48.
    int border = middle;
    while (border > 0 && same(border - 1) && same(side - border))
        --border;
    return border * 3 < side ? border : -1;
}

}  // namespace

SpriteCache::SpriteCache(SDL_Renderer* r, const Engine& e) : renderer(r), engine(e) {}

// SDL destroys a renderer's textures along with it, so the cache has to go before the renderer
// does.
SpriteCache::~SpriteCache() {
    for (auto& [key, entry] : entries)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
}

int SpriteCache::RasterSide(int drawn) {
    drawn = std::clamp(drawn, 1, MAX_PICTURE_SIDE);
    if (drawn <= 64) return drawn;
    int octave = 0;
    for (int v = drawn; v > 1; v >>= 1)
        ++octave;
    // Each power of two from 64 up is cut into 32 steps: 1000 lies between 512 and 1024, so the
    // step is 16 and the side becomes 1008 if the limit allows, as it does for 1005. Rounding up
    // can pass the limit, hence the second cap.
    int step = 1 << std::max(0, octave - 5);
    return std::min(MAX_PICTURE_SIDE, (drawn + step - 1) / step * step);
}

void SpriteCache::Failed(const std::string& name) {
    if (reported[name]) return;
    reported[name] = true;
    Log::Error("Image Load Error: " + name);
}

const SpriteCache::Source& SpriteCache::SourceOf(const std::string& sprite) {
    // References into an unordered_map survive its growth and no source is erased, so callers may
    // hold the result while other sprites are loaded.
    if (auto it = sources.find(sprite); it != sources.end()) return it->second;
    Source source;
    std::filesystem::path base = engine.ResourcePath(sprite);
    if (!base.empty()) {
        std::filesystem::path svg = base;
        svg += ".svg";
        std::filesystem::path png = base;
        png += ".png";
        if (ReadWholeFile(svg, source.data)) {
            source.ok = source.data.find("<svg") != std::string::npos;
            source.svg = true;
            source.size = SvgSize(source.data, source.origin);
        } else if (ReadWholeFile(png, source.data)) {
            std::uint32_t w = 0;
            std::uint32_t h = 0;
            source.ok = DeclaredPictureSize(source.data, w, h) && w > 0 && h > 0;
            if (source.ok) source.size = {static_cast<float>(w), static_cast<float>(h)};
        }
    }
    if (!source.ok) {
        source.data.clear();
        Failed(sprite);
    }
    return sources.emplace(sprite, std::move(source)).first->second;
}

SDL_Texture* SpriteCache::ToTexture(SDL_Surface* surface, const std::string& name) {
    if (!surface) {
        Failed(name);
        return nullptr;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    if (!texture) Failed(name);
    return texture;
}

SDL_Texture* SpriteCache::Decode(const std::string& data, const std::string& name) {
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    // The declared size is checked before decoding, so a picture with too long a side is refused
    // before memory is taken for its pixels.
    if (!DeclaredPictureSize(data, w, h) || w == 0 || h == 0 || w > MAX_PICTURE_SIDE ||
        h > MAX_PICTURE_SIDE) {
        Failed(name);
        return nullptr;
    }
    ++rasterCount;
    // The stream reads `data` in place, so `data` must outlive the load. The 1 makes IMG_Load_RW
    // close the stream itself.
    SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
    SDL_Surface* surface = rw ? IMG_Load_RW(rw, 1) : nullptr;
    return ToTexture(surface, name);
}

SDL_Texture* SpriteCache::RasteriseSvg(const Source& source, const std::string& name, int w, int h,
                                       const Rect* crop) {
    ++rasterCount;
    std::string viewBox;
    // `crop` counts from the picture's corner, a viewBox from the SVG's own origin: with an origin
    // of -10, a crop at 20 starts at 10.
    if (crop)
        viewBox = std::to_string(source.origin.x + crop->x) + " " +
                  std::to_string(source.origin.y + crop->y) + " " + std::to_string(crop->w) + " " +
                  std::to_string(crop->h);
    std::string sized = SizedSvg(source.data, w, h, viewBox);
    SDL_RWops* rw = SDL_RWFromConstMem(sized.data(), static_cast<int>(sized.size()));
    SDL_Surface* surface = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
    // Unlike IMG_Load_RW in Decode, the sized SVG loader leaves the stream open for its caller to
    // close.
    if (rw) SDL_RWclose(rw);
    return ToTexture(surface, name);
}

SDL_Texture* SpriteCache::Get(const std::string& sprite, const Bytes& bytes, int pixelW, int pixelH) {
    if (pixelW <= 0 || pixelH <= 0) return nullptr;
    std::string key;
    const Source* source = nullptr;
    int rw = 0;
    int rh = 0;
    if (bytes) {
        char address[32];
        // The address can serve as a key because the entry holds the shared pointer: while it is
        // cached, no other picture can be allocated there. The drawn size is left out, as the
        // decoded pixels do not depend on it.
        std::snprintf(address, sizeof address, "%p", static_cast<const void*>(bytes.get()));
        key = std::string("bytes:") + address;
    } else {
        if (sprite.empty()) return nullptr;
        source = &SourceOf(sprite);
        if (!source->ok) return nullptr;
        if (source->svg) {
            rw = RasterSide(pixelW);
            rh = RasterSide(pixelH);
            key = sprite + "@" + std::to_string(rw) + "x" + std::to_string(rh);
        } else {
            key = sprite;
        }
    }
    auto it = entries.find(key);
    if (it == entries.end()) {
        Entry entry;
        if (bytes) {
            entry.bytes = bytes;
            entry.texture = Decode(*bytes, sprite);
        } else if (source->svg) {
            entry.texture = RasteriseSvg(*source, sprite, rw, rh);
        } else {
            entry.texture = Decode(source->data, sprite);
        }
        if (entry.texture) SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        it = entries.emplace(key, std::move(entry)).first;
    }
    it->second.lastUsed = frame;
    return it->second.texture;
}

std::optional<int> SpriteCache::PlainBorder(const std::string& sprite) {
    if (sprite.empty()) return std::nullopt;
    SourceOf(sprite);
    Source& source = sources.find(sprite)->second;
    if (source.plainBorder) return *source.plainBorder;
    // Records "checked, no border" first, so each early return below is remembered as that answer.
    source.plainBorder.emplace();
    if (!source.ok || !source.svg || source.size.x < 8 || source.size.y < 8) return std::nullopt;
    // Drawn at its own size, one surface pixel is one picture pixel, so the measured border needs
    // no scaling.
    int w = static_cast<int>(std::lround(source.size.x));
    int h = static_cast<int>(std::lround(source.size.y));
    std::string sized = SizedSvg(source.data, w, h);
    SDL_RWops* rw = SDL_RWFromConstMem(sized.data(), static_cast<int>(sized.size()));
    SDL_Surface* surface = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!surface) return std::nullopt;
    if (surface->format->BytesPerPixel == 4 && surface->w == w && surface->h == h &&
        SDL_LockSurface(surface) == 0) {
        int across = UniformBorder(surface, false);
        int down = UniformBorder(surface, true);
        SDL_UnlockSurface(surface);
        // One border serves both directions, so the larger is kept: 10 across and 12 down give 12.
        if (across >= 0 && down >= 0) *source.plainBorder = std::max(across, down);
    }
    SDL_FreeSurface(surface);
    return *source.plainBorder;
}

SDL_Texture* SpriteCache::GetPart(const std::string& sprite, const Rect& crop, int w, int h) {
    if (w <= 0 || h <= 0 || sprite.empty()) return nullptr;
    const Source& source = SourceOf(sprite);
    if (!source.ok || !source.svg) return nullptr;
    // The size is used as it is, without RasterSide's steps, so each new size or crop makes a
    // texture of its own.
    std::string key = sprite + "#" + std::to_string(crop.x) + "," + std::to_string(crop.y) + "," +
                      std::to_string(crop.w) + "," + std::to_string(crop.h) + "@" + std::to_string(w) + "x" +
                      std::to_string(h);
    auto it = entries.find(key);
    if (it == entries.end()) {
        Entry entry;
        entry.texture = RasteriseSvg(source, sprite, w, h, &crop);
        if (entry.texture) SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        it = entries.emplace(key, std::move(entry)).first;
    }
    it->second.lastUsed = frame;
    return it->second.texture;
}

std::optional<Vec2> SpriteCache::Size(const std::string& sprite, const Bytes& bytes) {
    if (bytes) {
        std::uint32_t w = 0;
        std::uint32_t h = 0;
        if (DeclaredPictureSize(*bytes, w, h) && w > 0 && h > 0)
            return Vec2{static_cast<float>(w), static_cast<float>(h)};
        return std::nullopt;
    }
    if (sprite.empty()) return std::nullopt;
    const Source& source = SourceOf(sprite);
    if (!source.ok || source.size.x <= 0 || source.size.y <= 0) return std::nullopt;
    return source.size;
}

std::optional<float> SpriteCache::Aspect(const std::string& sprite, const Bytes& bytes) {
    if (auto size = Size(sprite, bytes)) return size->x / size->y;
    // An SVG that gives no size of its own is square.
    if (!bytes && !sprite.empty() && SourceOf(sprite).ok) return 1.0f;
    return std::nullopt;
}

void SpriteCache::EndFrame() {
    ++frame;
    if (frame % 60 != 0) return;
    for (auto it = entries.begin(); it != entries.end();) {
        // `lastUsed` is never ahead of `frame`, so the unsigned difference does not wrap. A
        // pointer from Get or GetPart may be gone after this call, so it should be asked for again
        // each frame.
        if (frame - it->second.lastUsed > UNUSED_FRAMES) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace kf
