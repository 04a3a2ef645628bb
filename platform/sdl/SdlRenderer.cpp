#include "platform/sdl/SdlRenderer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/ui/Camera.h"
#include "platform/sdl/SpriteCache.h"
#include "platform/sdl/TextCache.h"

namespace kf {
namespace {

const Rect WHOLE_PICTURE{0.0f, 0.0f, 1.0f, 1.0f};
// Sprites drawn wider or taller than this many pixels are drawn from their corners when their
// picture is a plain panel; a full-size raster of a backdrop costs tens of milliseconds.
constexpr float LARGE_SPRITE_PIXELS = 256.0f;
// An opaque fill drawn over at least this many pixels of an item below it (and a quarter of it)
// spares the GPU that part of the item; smaller overlaps are not worth the extra draw calls.
constexpr float MIN_HOLE_PIXELS = 16384.0f;

Uint8 Byte(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

SDL_Color ToSdl(Color c) {
    return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
}

void Tint(SDL_Texture* texture, Color c) {
    SDL_SetTextureColorMod(texture, Byte(c.r), Byte(c.g), Byte(c.b));
    SDL_SetTextureAlphaMod(texture, Byte(c.a));
}

// Text at a steady scale is rasterised at its exact size. Text an animation scales (a grow-in, a
// pulse) is drawn from one raster at the size it has unscaled, or, scaled up, at the next quarter
// step above that, and the renderer scales the texture: a growing kanji rasterises once, not at
// every size it passes through. The unscaled size snaps to steps of about 6 %, so the small
// changes of a fitted size while it grows land on the same raster.
int TextRasterSize(float pixels, float scale) {
    int exact = std::max(1, static_cast<int>(std::lround(pixels)));
    bool animated = std::abs(scale - 1.0f) > 1e-3f;
    if (!animated || !(scale > 0.0f)) return exact;
    float largest = pixels / scale;
    if (scale > 1.0f) largest *= std::ceil(scale * 4.0f) / 4.0f;
    int size = std::clamp(static_cast<int>(std::lround(largest)), 1, 512);
    if (size <= 16) return size;
    int step = std::max(1, size / 16);
    return (size + step - 1) / step * step;
}

bool SameRect(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// Window pixels run y down, so a turn that reads counter-clockwise is a negative angle there.
SDL_FPoint Turn(SDL_FPoint p, SDL_FPoint centre, float degrees) {
    Vec2 turned = Rotate({p.x, p.y}, {centre.x, centre.y}, -degrees);
    return {turned.x, turned.y};
}

}  // namespace

float SdlRenderer::FontMeasurer::Width(const std::string& text, bool bold, bool markup, float pixelSize) {
    TextCache::Key key;
    key.text = text;
    key.markup = markup;
    key.bold = bold;
    key.pixelSize = TextRasterSize(pixelSize, 1.0f);
    key.wrapWidth = 0;
    key.align = TextAlign::Left;
    // Text draws at its exact size, so the raster is stretched by the rounding of its pixel size.
    // Measured, not rasterised: a label that grows is measured at every size it passes through.
    return static_cast<float>(texts.Measure(key)) * pixelSize / static_cast<float>(key.pixelSize);
}

SdlRenderer::SdlRenderer(SDL_Renderer* r, Engine& e, TextCache& t, SpriteCache& s)
    : renderer(r), engine(e), texts(t), sprites(s), measurer(t) {}

SDL_Rect SdlRenderer::CanvasViewport() const {
    float s = engine.CanvasScale();
    Vec2 size = engine.ScreenSize();
    float w = Engine::CANVAS_WIDTH * s;
    float h = Engine::CANVAS_HEIGHT * s;
    int x = static_cast<int>(std::lround((size.x - w) * 0.5f));
    int y = static_cast<int>(std::lround((size.y - h) * 0.5f));
    return {x, y, static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h))};
}

SDL_FPoint SdlRenderer::ToPixels(Vec2 canvasPoint) const {
    Vec2 p = engine.CanvasToScreen(canvasPoint);
    return {p.x, static_cast<float>(outputHeight) - p.y};
}

SDL_FRect SdlRenderer::ToPixels(const Rect& r) const {
    Vec2 a = engine.CanvasToScreen({r.x, r.y});
    Vec2 b = engine.CanvasToScreen({r.x + r.w, r.y + r.h});
    float h = static_cast<float>(outputHeight);
    return {a.x, h - b.y, b.x - a.x, b.y - a.y};
}

SDL_Rect SdlRenderer::ClipOf(const DrawItem& item) const {
    SDL_Rect wanted = viewport;
    if (item.clipped) {
        SDL_FRect r = ToPixels(item.clip);
        SDL_Rect clip{static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(r.y)),
                      static_cast<int>(std::ceil(r.w)), static_cast<int>(std::ceil(r.h))};
        // An empty clip would mean "no clip" to SDL; a one-pixel one off the canvas draws nothing.
        if (!SDL_IntersectRect(&viewport, &clip, &wanted)) wanted = {-2, -2, 1, 1};
    }
    if (restricted) {
        SDL_Rect inside{};
        wanted = SDL_IntersectRect(&wanted, &restriction, &inside) ? inside : SDL_Rect{-2, -2, 1, 1};
    }
    return wanted;
}

void SdlRenderer::ClipTo(const DrawItem& item) {
    SDL_Rect wanted = ClipOf(item);
    if (SameRect(wanted, currentClip)) return;
    currentClip = wanted;
    SDL_RenderSetClipRect(renderer, &currentClip);
}

void SdlRenderer::FillRounded(const SDL_FRect& rect, float radius, Color color, float rotation,
                              SDL_FPoint pivot) {
    if (rect.w <= 0 || rect.h <= 0 || color.a <= 0) return;
    SDL_Color c = ToSdl(color);
    radius = std::min({radius, rect.w * 0.5f, rect.h * 0.5f});
    if (!sending) return;
    // An opaque fill replaces what is under it, blended or not; unblended, the rasteriser need
    // not read the pixels it covers.
    struct Blending {
        SDL_Renderer* renderer;
        bool off;
        Blending(SDL_Renderer* r, bool opaque) : renderer(r), off(opaque) {
            if (off) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        }
        ~Blending() {
            if (off) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        }
        Blending(const Blending&) = delete;
        Blending& operator=(const Blending&) = delete;
    } blending(renderer, shortcuts && c.a == 255);
    if (radius < 0.75f && rotation == 0.0f) {
        SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(renderer, &rect);
        return;
    }
    // A fan from the centre around the four corners (rounded when there is a radius).
    constexpr int STEPS = 8;
    constexpr float HALF_PI = 1.57079633f;
    int steps = radius < 0.75f ? 0 : STEPS;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    vertices.push_back({{rect.x + rect.w * 0.5f, rect.y + rect.h * 0.5f}, c, {0, 0}});
    const SDL_FPoint centres[4] = {{rect.x + rect.w - radius, rect.y + rect.h - radius},
                                   {rect.x + radius, rect.y + rect.h - radius},
                                   {rect.x + radius, rect.y + radius},
                                   {rect.x + rect.w - radius, rect.y + radius}};
    for (int corner = 0; corner < 4; ++corner) {
        for (int i = 0; i <= steps; ++i) {
            float angle =
                HALF_PI * (static_cast<float>(corner) + (steps ? static_cast<float>(i) / steps : 0.5f));
            float r = steps ? radius : 0.0f;
            vertices.push_back(
                {{centres[corner].x + r * std::cos(angle), centres[corner].y + r * std::sin(angle)},
                 c,
                 {0, 0}});
        }
    }
    if (rotation != 0.0f)
        for (auto& v : vertices)
            v.position = Turn(v.position, pivot, rotation);
    int ring = static_cast<int>(vertices.size()) - 1;
    for (int i = 0; i < ring; ++i) {
        indices.push_back(0);
        indices.push_back(1 + i);
        indices.push_back(1 + (i + 1) % ring);
    }
    SDL_RenderGeometry(renderer, nullptr, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                       static_cast<int>(indices.size()));
}

void SdlRenderer::PaintFill(const DrawItem& item) {
    float scale = engine.CanvasScale();
    FillRounded(ToPixels(item.rect), item.cornerRadius * scale, item.color, item.rotation,
                ToPixels(item.pivot));
}

void SdlRenderer::Copy(SDL_Texture* texture, const SDL_Rect* source, const SDL_FRect& target,
                       const DrawItem& item) {
    if (!sending) return;
    if (item.rotation == 0.0f) {
        SDL_RenderCopyF(renderer, texture, source, &target);
        return;
    }
    SDL_FPoint pivot = ToPixels(item.pivot);
    SDL_FPoint centre{pivot.x - target.x, pivot.y - target.y};
    SDL_RenderCopyExF(renderer, texture, source, &target, -item.rotation, &centre, SDL_FLIP_NONE);
}

void SdlRenderer::PaintSprite(const DrawItem& item) {
    SDL_FRect rect = ToPixels(item.rect);
    if (item.color.a <= 0.0f || rect.w <= 0 || rect.h <= 0) return;
    if (!item.slice.Empty()) {
        if (auto size = sprites.Size(item.sprite, item.pictureBytes)) {
            PaintSliced(item, rect, *size);
            return;
        }
    }
    if (PaintPlainPanel(item, rect)) return;
    SDL_FRect target = rect;
    if (item.preserveAspect) {
        if (auto aspect = sprites.Aspect(item.sprite, item.pictureBytes); aspect && *aspect > 0) {
            float w = std::min(rect.w, rect.h * *aspect);
            float h = w / *aspect;
            target = {rect.x + (rect.w - w) * 0.5f, rect.y + (rect.h - h) * 0.5f, w, h};
        }
    }
    // Only part of the picture shows: it is rasterised so that part has the drawn size.
    bool part = !(item.source == WHOLE_PICTURE);
    float fractionW = part ? item.source.w : 1.0f;
    float fractionH = part ? item.source.h : 1.0f;
    SDL_Texture* texture =
        sprites.Get(item.sprite, item.pictureBytes, static_cast<int>(std::ceil(target.w / fractionW - 0.01f)),
                    static_cast<int>(std::ceil(target.h / fractionH - 0.01f)));
    if (!texture) return;
    Tint(texture, item.color);
    SDL_Rect source{};
    if (part) {
        int tw = 0;
        int th = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
        auto px = [](float fraction, int side) { return static_cast<int>(std::lround(fraction * side)); };
        source = {px(item.source.x, tw), px(1.0f - item.source.y - item.source.h, th), px(item.source.w, tw),
                  px(item.source.h, th)};
    }
    Copy(texture, part ? &source : nullptr, target, item);
}

void SdlRenderer::PaintSliced(const DrawItem& item, const SDL_FRect& rect, Vec2 pictureSize) {
    float scale = engine.CanvasScale();
    float left = item.sliceDrawn.left * scale;
    float right = item.sliceDrawn.right * scale;
    float top = item.sliceDrawn.top * scale;
    float bottom = item.sliceDrawn.bottom * scale;
    // Screen pixels per picture pixel, taken from the widest border.
    float widest = std::max({item.slice.left, item.slice.right, item.slice.top, item.slice.bottom});
    float drawnWidest = std::max({left, right, top, bottom});
    float zoom = widest > 0.0f ? drawnWidest / widest : 1.0f;
    // Borders wider than the rect shrink together, so a short bar keeps round ends.
    if (left + right > rect.w) {
        float f = rect.w / (left + right);
        left *= f;
        right *= f;
    }
    if (top + bottom > rect.h) {
        float f = rect.h / (top + bottom);
        top *= f;
        bottom *= f;
    }
    SDL_Texture* texture =
        sprites.Get(item.sprite, item.pictureBytes, static_cast<int>(std::ceil(pictureSize.x * zoom)),
                    static_cast<int>(std::ceil(pictureSize.y * zoom)));
    if (!texture) return;
    Tint(texture, item.color);
    int tw = 0;
    int th = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    float kx = static_cast<float>(tw) / pictureSize.x;
    float ky = static_cast<float>(th) / pictureSize.y;
    auto px = [](float v, int side) { return std::clamp(static_cast<int>(std::lround(v)), 0, side); };
    int sl = px(item.slice.left * kx, tw);
    int sr = px(item.slice.right * kx, tw - sl);
    int st = px(item.slice.top * ky, th);
    int sb = px(item.slice.bottom * ky, th - st);
    const int srcX[4] = {0, sl, tw - sr, tw};
    const int srcY[4] = {0, st, th - sb, th};
    const float dstX[4] = {rect.x, rect.x + left, rect.x + rect.w - right, rect.x + rect.w};
    const float dstY[4] = {rect.y, rect.y + top, rect.y + rect.h - bottom, rect.y + rect.h};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            SDL_Rect source{srcX[col], srcY[row], srcX[col + 1] - srcX[col], srcY[row + 1] - srcY[row]};
            SDL_FRect target{dstX[col], dstY[row], dstX[col + 1] - dstX[col], dstY[row + 1] - dstY[row]};
            if (source.w <= 0 || source.h <= 0 || target.w <= 0 || target.h <= 0) continue;
            Copy(texture, &source, target, item);
        }
    }
}

bool SdlRenderer::PaintPlainPanel(const DrawItem& item, const SDL_FRect& rect) {
    if (rect.w <= LARGE_SPRITE_PIXELS && rect.h <= LARGE_SPRITE_PIXELS) return false;
    if (item.pictureBytes || item.preserveAspect || item.rotation != 0.0f || !(item.source == WHOLE_PICTURE))
        return false;
    auto size = sprites.Size(item.sprite, item.pictureBytes);
    auto border = size ? sprites.PlainBorder(item.sprite) : std::nullopt;
    if (!border) return false;
    // Two picture pixels beyond the border, so the corners' inner edges are already plain.
    float b = static_cast<float>(*border + 2);
    if (b * 2.0f >= std::min(size->x, size->y)) return false;
    int cw = std::max(1, static_cast<int>(std::lround(b * rect.w / size->x)));
    int ch = std::max(1, static_cast<int>(std::lround(b * rect.h / size->y)));
    float fw = static_cast<float>(cw);
    float fh = static_cast<float>(ch);
    const Rect crops[4] = {
        {0, 0, b, b}, {size->x - b, 0, b, b}, {0, size->y - b, b, b}, {size->x - b, size->y - b, b, b}};
    SDL_Texture* corners[4];
    for (int i = 0; i < 4; ++i) {
        corners[i] = sprites.GetPart(item.sprite, crops[i], cw, ch);
        if (!corners[i]) return false;
        Tint(corners[i], item.color);
    }
    float x0 = rect.x;
    float x1 = rect.x + fw;
    float x2 = rect.x + rect.w - fw;
    float y0 = rect.y;
    float y1 = rect.y + fh;
    float y2 = rect.y + rect.h - fh;
    const SDL_Rect lastColumn{cw - 1, 0, 1, ch};
    const SDL_Rect lastRow{0, ch - 1, cw, 1};
    const SDL_Rect inner{cw - 1, ch - 1, 1, 1};
    auto put = [&](SDL_Texture* texture, const SDL_Rect* source, float x, float y, float w, float h) {
        if (w > 0.0f && h > 0.0f) Copy(texture, source, {x, y, w, h}, item);
    };
    put(corners[0], nullptr, x0, y0, fw, fh);
    put(corners[1], nullptr, x2, y0, fw, fh);
    put(corners[2], nullptr, x0, y2, fw, fh);
    put(corners[3], nullptr, x2, y2, fw, fh);
    // The edges and the middle are plain: one row or column of a corner stretched.
    put(corners[0], &lastColumn, x1, y0, x2 - x1, fh);
    put(corners[2], &lastColumn, x1, y2, x2 - x1, fh);
    put(corners[0], &lastRow, x0, y1, fw, y2 - y1);
    put(corners[1], &lastRow, x2, y1, fw, y2 - y1);
    put(corners[0], &inner, x1, y1, x2 - x1, y2 - y1);
    return true;
}

SDL_Texture* SdlRenderer::PlaceText(const DrawItem& item, SDL_FRect& target) {
    if (item.color.a <= 0.0f || item.text.empty() || !(item.fontSize > 0.0f)) return nullptr;
    SDL_FRect rect = ToPixels(item.rect);
    float pixels = item.fontSize * engine.CanvasScale();
    if (!(pixels >= 1.0f)) return nullptr;
    bool animated = std::abs(item.scale - 1.0f) > 1e-3f;
    TextCache::Key key;
    key.text = item.text;
    key.markup = item.markup;
    key.bold = item.bold;
    key.pixelSize = TextRasterSize(pixels, item.scale);
    // The wrap width in raster pixels follows from the rect's own size, so it holds steady while
    // an animation scales the text.
    float rasterPerUnit = static_cast<float>(key.pixelSize) / item.fontSize;
    key.wrapWidth = item.wrap ? std::max(1, static_cast<int>(item.rect.w * rasterPerUnit)) : 0;
    key.align = item.align;
    const TextCache::Text& text = texts.Get(key);
    if (!text.texture) return nullptr;
    float ratio = pixels / static_cast<float>(key.pixelSize);
    float w = static_cast<float>(text.width) * ratio;
    float h = static_cast<float>(text.height) * ratio;
    Vec2 fitted = FittedTextSize(item, {w, h}, {rect.w, rect.h}, pixels);
    if (fitted.x != w || fitted.y != h) animated = true;  // a scaled texture: no whole-pixel snapping
    w = fitted.x;
    h = fitted.y;
    float x = rect.x;
    if (item.align == TextAlign::Center) x = rect.x + (rect.w - w) * 0.5f;
    if (item.align == TextAlign::Right) x = rect.x + rect.w - w;
    float y = rect.y;
    if (item.verticalAlign == TextVAlign::Middle) y = rect.y + (rect.h - h) * 0.5f;
    if (item.verticalAlign == TextVAlign::Bottom) y = rect.y + rect.h - h;
    if (!animated && item.rotation == 0.0f) {
        // Whole pixels keep unscaled glyphs sharp.
        x = std::round(x);
        y = std::round(y);
    }
    target = {x, y, w, h};
    return text.texture;
}

void SdlRenderer::PaintText(const DrawItem& item) {
    SDL_FRect target{};
    SDL_Texture* texture = PlaceText(item, target);
    if (!texture) return;
    Tint(texture, item.color);
    Copy(texture, nullptr, target, item);
}

namespace {

using Box = PixelBox;

Box Meet(const Box& a, const Box& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

Box BoxOf(const SDL_Rect& r) {
    return {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.x + r.w),
            static_cast<float>(r.y + r.h)};
}

// The box a rectangle covers once turned by `degrees` about `pivot`.
Box TurnedBox(const SDL_FRect& r, float degrees, SDL_FPoint pivot) {
    Box box{r.x, r.y, r.x + r.w, r.y + r.h};
    if (degrees == 0.0f) return box;
    box = {1e30f, 1e30f, -1e30f, -1e30f};
    for (SDL_FPoint corner :
         {SDL_FPoint{r.x, r.y}, {r.x + r.w, r.y}, {r.x, r.y + r.h}, {r.x + r.w, r.y + r.h}}) {
        SDL_FPoint p = Turn(corner, pivot, degrees);
        box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
    }
    return box;
}

}  // namespace

void SdlRenderer::FindHidden(const std::vector<std::uint32_t>& order) {
    // Walking from the top down, an item is hidden when none of its pixels can show: outside its
    // clip and the canvas, fully transparent, or inside an opaque fill drawn above it. A large
    // item that such a fill covers in good part leaves out that part (its hole): every pixel
    // there is painted over later. A pixel's margin around each item and inside each cover keeps
    // edge pixels out of the question.
    hidden.assign(list.Size(), 0);
    holes.assign(list.Size(), SDL_Rect{});
    covers.clear();
    if (!shortcuts) return;
    float scale = engine.CanvasScale();
    for (std::size_t k = order.size(); k-- > 0;) {
        std::size_t n = order[k];
        const DrawItem& item = list[n];
        Box clip = BoxOf(ClipOf(item));
        if (Byte(item.color.a) == 0) {
            hidden[n] = 1;
            continue;
        }
        if (item.kind == DrawKind::Text) {
            // Text may reach past its rect; only a cover of its whole clip hides it.
            for (const Box& cover : covers)
                if (cover.Contains(clip)) {
                    hidden[n] = 1;
                    break;
                }
            continue;
        }
        SDL_FRect r = ToPixels(item.rect);
        Box box = TurnedBox(r, item.rotation, ToPixels(item.pivot));
        Box shown = Meet({box.x0 - 1.0f, box.y0 - 1.0f, box.x1 + 1.0f, box.y1 + 1.0f}, clip);
        if (shown.Empty() || r.w <= 0 || r.h <= 0) {
            hidden[n] = 1;
            continue;
        }
        const Box* most = nullptr;
        float mostArea = 0.0f;
        for (const Box& cover : covers) {
            if (cover.Contains(shown)) {
                hidden[n] = 1;
                break;
            }
            Box part = Meet(cover, shown);
            float area = part.Empty() ? 0.0f : (part.x1 - part.x0) * (part.y1 - part.y0);
            if (area > mostArea) {
                mostArea = area;
                most = &cover;
            }
        }
        if (hidden[n]) continue;
        float shownArea = (shown.x1 - shown.x0) * (shown.y1 - shown.y0);
        if (most && mostArea >= MIN_HOLE_PIXELS && mostArea >= shownArea * 0.25f) {
            // Whole pixels a pixel inside the cover.
            Box h = Meet(*most, shown);
            int x0 = static_cast<int>(std::ceil(h.x0 + 1.0f));
            int y0 = static_cast<int>(std::ceil(h.y0 + 1.0f));
            int x1 = static_cast<int>(std::floor(h.x1 - 1.0f));
            int y1 = static_cast<int>(std::floor(h.y1 - 1.0f));
            if (x0 < x1 && y0 < y1) holes[n] = {x0, y0, x1 - x0, y1 - y0};
        }
        // An unturned opaque fill paints all of its rectangle but the rounded corners: the two
        // bands across it between them.
        if (item.kind != DrawKind::Fill || item.rotation != 0.0f || Byte(item.color.a) != 255) continue;
        float radius = std::min({item.cornerRadius * scale, r.w * 0.5f, r.h * 0.5f});
        if (radius < 0.75f) radius = 0.0f;
        for (Box cover : {Box{box.x0, box.y0 + radius, box.x1, box.y1 - radius},
                          Box{box.x0 + radius, box.y0, box.x1 - radius, box.y1}}) {
            cover = Meet(cover, clip);
            if (!cover.Empty()) covers.push_back(cover);
            if (radius == 0.0f) break;
        }
    }
}

void SdlRenderer::PaintItem(const DrawItem& item) {
    switch (item.kind) {
        case DrawKind::Fill:
            PaintFill(item);
            break;
        case DrawKind::Sprite:
            PaintSprite(item);
            break;
        case DrawKind::Text:
            PaintText(item);
            break;
    }
}

void SdlRenderer::PaintAround(const DrawItem& item, const SDL_Rect& hole) {
    // The item's clip less the hole, as up to four bands, each painted with the item in it.
    SDL_Rect c = ClipOf(item);
    int cx1 = c.x + c.w;
    int cy1 = c.y + c.h;
    int hx0 = std::max(hole.x, c.x);
    int hy0 = std::max(hole.y, c.y);
    int hx1 = std::min(hole.x + hole.w, cx1);
    int hy1 = std::min(hole.y + hole.h, cy1);
    const SDL_Rect bands[4] = {{c.x, c.y, c.w, hy0 - c.y},
                               {c.x, hy1, c.w, cy1 - hy1},
                               {c.x, hy0, hx0 - c.x, hy1 - hy0},
                               {hx1, hy0, cx1 - hx1, hy1 - hy0}};
    for (const SDL_Rect& band : bands) {
        if (band.w <= 0 || band.h <= 0) continue;
        currentClip = band;
        SDL_RenderSetClipRect(renderer, &currentClip);
        PaintItem(item);
    }
}

void SdlRenderer::UpdateOutputSize() {
    int ow = 0;
    SDL_GetRendererOutputSize(renderer, &ow, &outputHeight);
    engine.SetScreenSize({static_cast<float>(ow), static_cast<float>(outputHeight)});
}

const DrawList& SdlRenderer::BuildList() {
    UpdateOutputSize();
    builder.Build(engine, list, measurer);
    return list;
}

SdlRenderer::~SdlRenderer() {
    if (layer) SDL_DestroyTexture(layer);
}

PixelBox SdlRenderer::Bounds(const DrawItem& item) {
    Box clip = BoxOf(ClipOf(item));
    SDL_FRect r{};
    if (item.kind == DrawKind::Text) {
        if (!PlaceText(item, r)) return {0, 0, 0, 0};
    } else {
        r = ToPixels(item.rect);
    }
    Box box = TurnedBox(r, item.rotation, ToPixels(item.pivot));
    // Two pixels of margin: filtering and anti-aliased edges reach just past the rectangle.
    return Meet({box.x0 - 2.0f, box.y0 - 2.0f, box.x1 + 2.0f, box.y1 + 2.0f}, clip);
}

namespace {

bool Overlaps(const PixelBox& a, const std::vector<PixelBox>& boxes) {
    if (a.Empty()) return false;
    for (const PixelBox& b : boxes)
        if (!Meet(a, b).Empty()) return true;
    return false;
}

float Area(const PixelBox& b) {
    return b.Empty() ? 0.0f : (b.x1 - b.x0) * (b.y1 - b.y0);
}

}  // namespace

void SdlRenderer::SortIntoLayers() {
    // Which item is which from frame to frame: its object and its place among that object's items.
    keys.resize(list.Size());
    std::unordered_map<const Object*, std::uint32_t> counts;
    for (std::size_t i = 0; i < list.Size(); ++i)
        keys[i] = {list[i].object, counts[list[i].object]++};
    // Ages are counted in place: an item that stays the same is neither copied nor allocated again.
    ++frames;
    for (std::size_t i = 0; i < list.Size(); ++i) {
        auto [it, fresh] = ages.try_emplace(keys[i]);
        Aged& aged = it->second;
        if (!fresh && aged.item == list[i]) {
            ++aged.age;
        } else {
            aged.item = list[i];
            aged.age = 0;
        }
        aged.seen = frames;
    }
    std::erase_if(ages, [this](const auto& entry) { return entry.second.seen != frames; });
    bounds.resize(list.Size());
    for (std::size_t i = 0; i < list.Size(); ++i)
        bounds[i] = Bounds(list[i]);

    // An item is painted into the kept layer when it is kept there (or, building anew, has stayed
    // the same a while) and nothing painted over the layer comes before it where it draws: then
    // at every pixel the layer's items come first in the list's order, and the frame is the same.
    auto sort = [&](auto keep, std::vector<char>& into) {
        into.assign(list.Size(), 0);
        dynamicBoxes.clear();
        std::size_t kept = 0;
        float area = 0.0f;
        for (std::size_t i = 0; i < list.Size(); ++i) {
            if (keep(i) && !Overlaps(bounds[i], dynamicBoxes)) {
                into[i] = 1;
                ++kept;
                area += Area(bounds[i]);
            } else if (!bounds[i].Empty()) {
                dynamicBoxes.push_back(bounds[i]);
            }
        }
        return std::pair{kept, area};
    };
    auto settled = [&](std::size_t i) { return ages[keys[i]].age >= SETTLED_FRAMES; };
    float viewportArea = static_cast<float>(viewport.w) * static_cast<float>(viewport.h);
    if (!layerReady) {
        auto [kept, area] = sort(settled, inLayer);
        // A layer of little is not worth its copy.
        if (kept == 0 || area < 0.5f * viewportArea || !PaintLayer(nullptr)) {
            inLayer.assign(list.Size(), 0);
            return;
        }
        layerItems.clear();
        for (std::size_t i = 0; i < list.Size(); ++i)
            if (inLayer[i]) layerItems[keys[i]] = {list[i], bounds[i], frames};
        layerReady = true;
        layerBuilt = frames;
        ++layerPaints;
        return;
    }
    auto held = [&](std::size_t i) {
        auto it = layerItems.find(keys[i]);
        return it != layerItems.end() && it->second.item == list[i];
    };
    std::size_t kept = sort(held, inLayer).first;
    if (frames - layerBuilt >= REBUILD_FRAMES) {
        // Now and then, what has settled since joins the layer.
        layerBuilt = frames;
        if (sort(settled, candidates).first > kept) inLayer.swap(candidates);
    }
    // Only where an item left the layer or joined it is the layer painted again.
    regions.clear();
    float dirtyArea = 0.0f;
    for (std::size_t i = 0; i < list.Size(); ++i) {
        if (!inLayer[i]) continue;
        auto it = layerItems.find(keys[i]);
        if (it != layerItems.end() && it->second.item == list[i]) {
            it->second.seen = frames;
        } else if (!bounds[i].Empty()) {
            regions.push_back(bounds[i]);
            dirtyArea += Area(bounds[i]);
        }
    }
    for (const auto& [key, entry] : layerItems) {
        if (entry.seen == frames || entry.box.Empty()) continue;
        regions.push_back(entry.box);
        dirtyArea += Area(entry.box);
    }
    if (regions.empty()) return;
    if (!PaintLayer(dirtyArea < 0.5f * viewportArea ? &regions : nullptr)) {
        layerReady = false;
        inLayer.assign(list.Size(), 0);
        return;
    }
    layerItems.clear();
    for (std::size_t i = 0; i < list.Size(); ++i)
        if (inLayer[i]) layerItems[keys[i]] = {list[i], bounds[i], frames};
    ++layerPaints;
}

bool SdlRenderer::PaintLayer(const std::vector<PixelBox>* where) {
    int ow = 0;
    int oh = 0;
    SDL_GetRendererOutputSize(renderer, &ow, &oh);
    if (layer && (layerWidth != ow || layerHeight != oh)) {
        SDL_DestroyTexture(layer);
        layer = nullptr;
        where = nullptr;
    }
    if (!layer) {
        layer = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, ow, oh);
        if (!layer) return false;
        layerWidth = ow;
        layerHeight = oh;
        SDL_SetTextureBlendMode(layer, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(layer, SDL_ScaleModeNearest);
        where = nullptr;
    }
    if (SDL_SetRenderTarget(renderer, layer) != 0) return false;
    SDL_Color bg = ToSdl(drawnBackgroundNow);
    SDL_SetRenderDrawColor(renderer, bg.r, bg.g, bg.b, 255);
    std::vector<std::uint32_t> order;
    if (!where) {
        SDL_RenderSetClipRect(renderer, nullptr);
        SDL_RenderClear(renderer);
        for (std::size_t i = 0; i < list.Size(); ++i)
            if (inLayer[i]) order.push_back(static_cast<std::uint32_t>(i));
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        PaintInOrder(order);
    }
    for (const PixelBox& box : where ? *where : std::vector<PixelBox>{}) {
        // The background, then the layer's items that reach into the region, clipped to it.
        int x0 = static_cast<int>(std::floor(box.x0));
        int y0 = static_cast<int>(std::floor(box.y0));
        SDL_Rect area{x0, y0, static_cast<int>(std::ceil(box.x1)) - x0,
                      static_cast<int>(std::ceil(box.y1)) - y0};
        if (!SDL_IntersectRect(&area, &viewport, &restriction)) continue;
        SDL_RenderSetClipRect(renderer, &restriction);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, bg.r, bg.g, bg.b, 255);
        SDL_RenderFillRect(renderer, &restriction);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        order.clear();
        for (std::size_t i = 0; i < list.Size(); ++i)
            if (inLayer[i] && !Meet(bounds[i], box).Empty()) order.push_back(static_cast<std::uint32_t>(i));
        restricted = true;
        PaintInOrder(order);
        restricted = false;
    }
    SDL_SetRenderTarget(renderer, nullptr);
    return true;
}

void SdlRenderer::PaintInOrder(const std::vector<std::uint32_t>& order) {
    currentClip = restricted ? restriction : viewport;
    SDL_RenderSetClipRect(renderer, &currentClip);
    FindHidden(order);
    for (std::uint32_t i : order) {
        const DrawItem& item = list[i];
        // A hidden item still asks for its picture or text, so its texture stays cached for
        // when it shows again, but sends nothing to the GPU.
        sending = !hidden[i];
        leftOut += hidden[i] || holes[i].w > 0 ? 1 : 0;
        if (!sending) {
            PaintItem(item);
        } else if (holes[i].w > 0) {
            PaintAround(item, holes[i]);
        } else {
            ClipTo(item);
            PaintItem(item);
        }
    }
    sending = true;
    SDL_RenderSetClipRect(renderer, nullptr);
}

bool SdlRenderer::Draw(bool onlyIfChanged) {
    UpdateOutputSize();
    viewport = CanvasViewport();
    Camera* camera = engine.MainCamera();
    Color background = camera ? camera->background : Camera::DEFAULT_BACKGROUND;
    builder.Build(engine, list, measurer);
    bool same = anyDrawn && SDL_RectEquals(&viewport, &drawnViewport) && background == drawnBackground &&
                list.Size() == drawn.Size() && std::equal(list.begin(), list.end(), drawn.begin());
    if (onlyIfChanged && same) return false;

    // A new canvas rectangle or background makes every kept pixel stale.
    if (!anyDrawn || !SDL_RectEquals(&viewport, &drawnViewport) || !(background == drawnBackground)) {
        ages.clear();
        layerReady = false;
    }
    drawnBackgroundNow = background;
    leftOut = 0;
    bool layered = false;
    if (shortcuts && keptLayer) {
        SortIntoLayers();
        layered = layerReady;
    } else {
        layerReady = false;
        ages.clear();
    }

    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_Color bg = ToSdl(background);
    int ow = 0;
    int oh = 0;
    SDL_GetRendererOutputSize(renderer, &ow, &oh);
    bool covers =
        viewport.x <= 0 && viewport.y <= 0 && viewport.x + viewport.w >= ow && viewport.y + viewport.h >= oh;
    if (layered) {
        // The kept layer replaces the clear and everything in it: one copy, not blended.
        if (!covers) {
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
        }
        SDL_RenderCopy(renderer, layer, &viewport, &viewport);
    } else if (covers) {
        // The canvas covers the window: one clear in its colour, no black clear under it.
        SDL_SetRenderDrawColor(renderer, bg.r, bg.g, bg.b, 255);
        SDL_RenderClear(renderer);
    } else {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_SetRenderDrawColor(renderer, bg.r, bg.g, bg.b, 255);
        SDL_RenderFillRect(renderer, &viewport);
    }
    // Everything draws inside the canvas rectangle: the world letterboxes with the UI.
    std::vector<std::uint32_t> order;
    order.reserve(list.Size());
    for (std::size_t i = 0; i < list.Size(); ++i) {
        if (!layered || !inLayer[i]) {
            order.push_back(static_cast<std::uint32_t>(i));
        } else if (list[i].kind != DrawKind::Text) {
            // Kept in the layer: asked for its texture only, so nothing of it is freed or made again
            // (a text's was asked for when its bounds were found this frame).
            sending = false;
            PaintItem(list[i]);
            sending = true;
        }
    }
    PaintInOrder(order);
    lastLayerItems = layered ? layerItems.size() : 0;
    texts.EndFrame();
    sprites.EndFrame();
    // Kept for the next frame's comparison; swapping keeps both lists' storage.
    std::swap(list, drawn);
    drawnViewport = viewport;
    drawnBackground = background;
    anyDrawn = true;
    return true;
}

}  // namespace kf
