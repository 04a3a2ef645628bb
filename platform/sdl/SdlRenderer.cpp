#include "platform/sdl/SdlRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/ui/Button.h"
#include "platform/core/ui/Camera.h"
#include "platform/core/ui/Canvas.h"
#include "platform/core/ui/Image.h"
#include "platform/core/ui/Label.h"
#include "platform/core/ui/ScrollArea.h"
#include "platform/core/ui/Slider.h"
#include "platform/core/ui/TextInput.h"
#include "platform/sdl/SdlInput.h"
#include "platform/sdl/SpriteCache.h"
#include "platform/sdl/TextCache.h"

namespace kf {
namespace {

const Color NO_CAMERA_BACKGROUND = Color::FromBytes(12, 20, 48);
const Color SLIDER_TRACK{1.0f, 1.0f, 1.0f, 0.28f};
const Color SLIDER_FILL = Color::FromBytes(110, 190, 255);
const Color SLIDER_HANDLE{1.0f, 1.0f, 1.0f, 1.0f};
const Color FIELD_BACKGROUND{0.97f, 0.97f, 0.98f, 1.0f};
const Color FIELD_FOCUS = Color::FromBytes(110, 190, 255);
constexpr float FIELD_PADDING = 16.0f;  // canvas units
constexpr float FIELD_RADIUS = 12.0f;

Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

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

// Text at a steady scale is rasterised at its exact size; while an animation scales it, sizes
// snap to steps of about 6 % so a pulse rasterises a handful of times, not every frame.
int TextRasterSize(float pixels, bool animated) {
    int exact = std::max(1, static_cast<int>(std::lround(pixels)));
    if (!animated || exact <= 16) return exact;
    int step = std::max(1, exact / 16);
    return (exact + step - 1) / step * step;
}

void ApplyClip(SDL_Renderer* renderer, const SDL_Rect& clip) {
    // An empty clip would mean "no clip" to SDL; a one-pixel one off the canvas draws nothing.
    SDL_Rect apply = clip.w > 0 && clip.h > 0 ? clip : SDL_Rect{-2, -2, 1, 1};
    SDL_RenderSetClipRect(renderer, &apply);
}

bool Visible(const Object& o) {
    return o.ActiveSelf() && !o.Removing();
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* r, Engine& e, TextCache& t, SpriteCache& s, const SdlInput& i)
    : renderer(r), engine(e), texts(t), sprites(s), input(i) {}

SDL_Rect SdlRenderer::CanvasViewport() const {
    float s = engine.CanvasScale();
    Vec2 size = engine.ScreenSize();
    float w = Engine::CANVAS_WIDTH * s;
    float h = Engine::CANVAS_HEIGHT * s;
    int x = static_cast<int>(std::lround((size.x - w) * 0.5f));
    int y = static_cast<int>(std::lround((size.y - h) * 0.5f));
    return {x, y, static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h))};
}

SDL_FRect SdlRenderer::ToPixels(const Object::Rect& r, const Space& space) const {
    Vec2 a{r.x, r.y};
    Vec2 b{r.x + r.w, r.y + r.h};
    if (space.world) {
        a = engine.WorldToCanvas(a);
        b = engine.WorldToCanvas(b);
    }
    a = engine.CanvasToScreen(a);
    b = engine.CanvasToScreen(b);
    float h = static_cast<float>(outputHeight);
    return {a.x, h - b.y, b.x - a.x, b.y - a.y};
}

void SdlRenderer::PushClip(const SDL_FRect& rect) {
    SDL_Rect r{static_cast<int>(std::floor(rect.x)), static_cast<int>(std::floor(rect.y)),
               static_cast<int>(std::ceil(rect.w)), static_cast<int>(std::ceil(rect.h))};
    SDL_Rect clipped{};
    if (!clips.empty() && !SDL_IntersectRect(&clips.back(), &r, &clipped)) clipped = {r.x, r.y, 0, 0};
    if (clips.empty()) clipped = r;
    clips.push_back(clipped);
    ApplyClip(renderer, clipped);
}

void SdlRenderer::PopClip() {
    clips.pop_back();
    if (clips.empty()) {
        SDL_RenderSetClipRect(renderer, nullptr);
        return;
    }
    ApplyClip(renderer, clips.back());
}

void SdlRenderer::FillRounded(const SDL_FRect& rect, float radius, Color color) {
    if (rect.w <= 0 || rect.h <= 0 || color.a <= 0) return;
    SDL_Color c = ToSdl(color);
    radius = std::min({radius, rect.w * 0.5f, rect.h * 0.5f});
    if (radius < 0.75f) {
        SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(renderer, &rect);
        return;
    }
    // A fan from the centre around the four rounded corners.
    constexpr int STEPS = 8;
    constexpr float HALF_PI = 1.57079633f;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    vertices.push_back({{rect.x + rect.w * 0.5f, rect.y + rect.h * 0.5f}, c, {0, 0}});
    const SDL_FPoint centres[4] = {{rect.x + rect.w - radius, rect.y + rect.h - radius},
                                   {rect.x + radius, rect.y + rect.h - radius},
                                   {rect.x + radius, rect.y + radius},
                                   {rect.x + rect.w - radius, rect.y + radius}};
    for (int corner = 0; corner < 4; ++corner) {
        for (int i = 0; i <= STEPS; ++i) {
            float angle = HALF_PI * (static_cast<float>(corner) + static_cast<float>(i) / STEPS);
            vertices.push_back(
                {{centres[corner].x + radius * std::cos(angle), centres[corner].y + radius * std::sin(angle)},
                 c,
                 {0, 0}});
        }
    }
    int ring = static_cast<int>(vertices.size()) - 1;
    for (int i = 0; i < ring; ++i) {
        indices.push_back(0);
        indices.push_back(1 + i);
        indices.push_back(1 + (i + 1) % ring);
    }
    SDL_RenderGeometry(renderer, nullptr, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                       static_cast<int>(indices.size()));
}

void SdlRenderer::DrawImage(const Image& image, const SDL_FRect& rect, Color tint, float unitPixels) {
    Color color = Multiply(image.color, tint);
    if (color.a <= 0.0f || rect.w <= 0 || rect.h <= 0) return;
    if (image.Sprite().empty() && !image.SpriteBytes()) {
        FillRounded(rect, image.cornerRadius * unitPixels, color);
        return;
    }
    SDL_FRect target = rect;
    if (image.preserveAspect) {
        if (auto aspect = sprites.Aspect(image); aspect && *aspect > 0) {
            float w = std::min(rect.w, rect.h * *aspect);
            float h = w / *aspect;
            target = {rect.x + (rect.w - w) * 0.5f, rect.y + (rect.h - h) * 0.5f, w, h};
        }
    }
    SDL_Texture* texture = sprites.Get(image, static_cast<int>(std::ceil(target.w - 0.01f)),
                                       static_cast<int>(std::ceil(target.h - 0.01f)));
    if (!texture) return;
    Tint(texture, color);
    SDL_RenderCopyF(renderer, texture, nullptr, &target);
}

void SdlRenderer::DrawLabel(const Label& label, const SDL_FRect& rect, float unitPixels) {
    if (label.color.a <= 0.0f || label.Text().empty()) return;
    float scale = label.Obj().WorldScale();
    float pixels = label.fontSize * unitPixels * scale;
    if (!(pixels >= 1.0f)) return;
    bool animated = std::abs(scale - 1.0f) > 1e-3f;
    TextCache::Key key;
    key.text = label.Text();
    key.bold = label.bold;
    key.pixelSize = TextRasterSize(pixels, animated);
    // The wrap width in raster pixels follows from the rect's own size, so it holds steady while
    // an animation scales the label.
    float rasterPerUnit = static_cast<float>(key.pixelSize) / label.fontSize;
    key.wrapWidth = label.wrap ? std::max(1, static_cast<int>(label.Obj().Size().x * rasterPerUnit)) : 0;
    key.align = label.align;
    const TextCache::Text& text = texts.Get(key);
    if (!text.texture) return;
    float ratio = pixels / static_cast<float>(key.pixelSize);
    float w = static_cast<float>(text.width) * ratio;
    float h = static_cast<float>(text.height) * ratio;
    if (label.shrinkToFit && w > rect.w && rect.w > 0.0f) {
        h *= rect.w / w;
        w = rect.w;
        animated = true;  // a scaled texture: no whole-pixel snapping
    }
    float x = rect.x;
    if (label.align == Label::Align::Center) x = rect.x + (rect.w - w) * 0.5f;
    if (label.align == Label::Align::Right) x = rect.x + rect.w - w;
    float y = rect.y;
    if (label.verticalAlign == Label::VAlign::Middle) y = rect.y + (rect.h - h) * 0.5f;
    if (label.verticalAlign == Label::VAlign::Bottom) y = rect.y + rect.h - h;
    if (!animated) {
        // Whole pixels keep unscaled glyphs sharp.
        x = std::round(x);
        y = std::round(y);
    }
    SDL_FRect target{x, y, w, h};
    Tint(text.texture, label.color);
    SDL_RenderCopyF(renderer, text.texture, nullptr, &target);
}

void SdlRenderer::DrawSlider(const Slider& slider, const SDL_FRect& rect) {
    float alpha = slider.interactable ? 1.0f : 0.45f;
    float trackH = std::max(4.0f, rect.h * 0.22f);
    SDL_FRect track{rect.x, rect.y + (rect.h - trackH) * 0.5f, rect.w, trackH};
    Color trackColor = SLIDER_TRACK;
    trackColor.a *= alpha;
    FillRounded(track, trackH * 0.5f, trackColor);
    SDL_FRect fill = track;
    fill.w = track.w * slider.Value01();
    Color fillColor = SLIDER_FILL;
    fillColor.a *= alpha;
    FillRounded(fill, trackH * 0.5f, fillColor);
    float knob = std::max(8.0f, rect.h * 0.8f);
    SDL_FRect handle{rect.x + fill.w - knob * 0.5f, rect.y + (rect.h - knob) * 0.5f, knob, knob};
    Color handleColor = SLIDER_HANDLE;
    handleColor.a *= alpha;
    FillRounded(handle, knob * 0.5f, handleColor);
}

void SdlRenderer::DrawTextInput(const TextInput& field, const SDL_FRect& rect, float unitPixels) {
    if (!field.Obj().GetComponent<Image>()) FillRounded(rect, FIELD_RADIUS * unitPixels, FIELD_BACKGROUND);
    float scale = field.Obj().WorldScale();
    float padding = FIELD_PADDING * unitPixels * scale;
    bool focused = field.focused && input.Focused() == &field;
    const std::string& composing = focused ? input.Composition() : std::string();
    std::string shown = field.DisplayText();
    bool placeholder = shown.empty() && composing.empty();
    Color color = field.textColor;
    if (placeholder) {
        shown = field.placeholder;
        color.a *= 0.45f;
    }
    if (!field.interactable) color.a *= 0.6f;

    TextCache::Key key;
    key.markup = false;
    key.wrapWidth = 0;
    key.align = Label::Align::Left;
    key.pixelSize = std::max(1, static_cast<int>(std::lround(field.fontSize * unitPixels * scale)));
    const TextCache::Text* text = nullptr;
    if (!shown.empty()) {
        key.text = shown;
        text = &texts.Get(key);
    }
    const TextCache::Text* editing = nullptr;
    if (!composing.empty()) {
        key.text = composing;
        editing = &texts.Get(key);
    }
    SDL_FRect inner{rect.x + padding, rect.y, std::max(0.0f, rect.w - 2 * padding), rect.h};
    float typedWidth = !placeholder && text ? static_cast<float>(text->width) : 0.0f;
    float editWidth = editing ? static_cast<float>(editing->width) : 0.0f;
    // Past the right edge, the text slides left so the end being typed stays in view.
    float shift = std::max(0.0f, typedWidth + editWidth + 2.0f - inner.w);
    PushClip(inner);
    float x = std::round(inner.x - shift);
    auto drawText = [&](const TextCache::Text* t, Color c) {
        if (!t || !t->texture) return;
        SDL_FRect target{x, std::round(inner.y + (inner.h - static_cast<float>(t->height)) * 0.5f),
                         static_cast<float>(t->width), static_cast<float>(t->height)};
        Tint(t->texture, c);
        SDL_RenderCopyF(renderer, t->texture, nullptr, &target);
    };
    drawText(text, color);
    x += typedWidth;
    if (editing) {
        drawText(editing, field.textColor);
        SDL_FRect underline{x, inner.y + inner.h * 0.78f, editWidth, std::max(1.0f, unitPixels * 2.0f)};
        FillRounded(underline, 0, field.textColor);
        x += editWidth;
    }
    if (focused && (SDL_GetTicks64() / 500) % 2 == 0) {
        float caretH = inner.h * 0.6f;
        SDL_FRect caret{x + 1.0f, inner.y + (inner.h - caretH) * 0.5f, std::max(1.0f, unitPixels * 2.5f),
                        caretH};
        FillRounded(caret, 0, field.textColor);
    }
    PopClip();
    if (focused) {
        float border = std::max(1.0f, unitPixels * 3.0f);
        SDL_Color c = ToSdl(FIELD_FOCUS);
        SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
        SDL_FRect edges[4] = {{rect.x, rect.y, rect.w, border},
                              {rect.x, rect.y + rect.h - border, rect.w, border},
                              {rect.x, rect.y, border, rect.h},
                              {rect.x + rect.w - border, rect.y, border, rect.h}};
        SDL_RenderFillRectsF(renderer, edges, 4);
    }
}

void SdlRenderer::DrawWorld(const std::vector<Object*>& roots) {
    struct Item {
        Object* object;
        int sortOrder;
        std::size_t sequence;
    };
    std::vector<Item> items;
    std::size_t sequence = 0;
    // A label takes the sort order of the image it sits on (its own object's or an ancestor's).
    auto visit = [&](auto& self, Object* o, int inheritedOrder) -> void {
        if (!Visible(*o) || o->GetComponent<Canvas>()) return;
        int order = inheritedOrder;
        if (auto* image = o->GetComponent<Image>()) order = image->sortOrder;
        items.push_back({o, order, sequence++});
        for (Object* child : o->Children())
            self(self, child, order);
    };
    for (Object* root : roots)
        visit(visit, root, 0);
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.sortOrder < b.sortOrder; });
    Camera* camera = engine.MainCamera();
    Space space{true,
                engine.CanvasScale() * (camera ? Engine::CANVAS_HEIGHT / (2.0f * camera->halfHeight) : 1.0f)};
    for (const Item& item : items) {
        Object& o = *item.object;
        SDL_FRect rect = ToPixels(o.WorldRect(), space);
        for (const auto& c : o.Components()) {
            if (!c->Enabled()) continue;
            if (auto* image = dynamic_cast<const Image*>(c.get()))
                DrawImage(*image, rect, {1, 1, 1, 1}, space.unitPixels);
            else if (auto* label = dynamic_cast<const Label*>(c.get()))
                DrawLabel(*label, rect, space.unitPixels);
        }
    }
}

void SdlRenderer::DrawCanvasTree(Object& o, const Object& root, const Space& space) {
    if (!Visible(o)) return;
    if (&o != &root && o.GetComponent<Canvas>()) return;  // a nested canvas keeps its own order
    SDL_FRect rect = ToPixels(o.WorldRect(), space);
    const Button* button = o.GetComponent<Button>();
    Color tint{1, 1, 1, 1};
    if (button)
        tint = !button->interactable ? button->disabledColor
               : button->pressed     ? button->pressedColor
                                     : button->normalColor;
    for (const auto& c : o.Components()) {
        if (!c->Enabled()) continue;
        if (auto* image = dynamic_cast<const Image*>(c.get()))
            DrawImage(*image, rect, tint, space.unitPixels);
        else if (auto* slider = dynamic_cast<const Slider*>(c.get()))
            DrawSlider(*slider, rect);
        else if (auto* field = dynamic_cast<const TextInput*>(c.get()))
            DrawTextInput(*field, rect, space.unitPixels);
        else if (auto* label = dynamic_cast<const Label*>(c.get()))
            DrawLabel(*label, rect, space.unitPixels);
    }
    bool clip = o.GetComponent<ScrollArea>() != nullptr;
    if (clip) PushClip(rect);
    for (Object* child : o.Children())
        DrawCanvasTree(*child, root, space);
    if (clip) PopClip();
}

void SdlRenderer::Draw() {
    int ow = 0;
    SDL_GetRendererOutputSize(renderer, &ow, &outputHeight);
    engine.SetScreenSize({static_cast<float>(ow), static_cast<float>(outputHeight)});
    clips.clear();
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);

    SDL_Rect viewport = CanvasViewport();
    Camera* camera = engine.MainCamera();
    SDL_Color bg = ToSdl(camera ? camera->background : NO_CAMERA_BACKGROUND);
    SDL_SetRenderDrawColor(renderer, bg.r, bg.g, bg.b, 255);
    SDL_RenderFillRect(renderer, &viewport);
    PushClip({static_cast<float>(viewport.x), static_cast<float>(viewport.y), static_cast<float>(viewport.w),
              static_cast<float>(viewport.h)});

    std::vector<Object*> roots;
    struct CanvasRoot {
        Object* object;
        int sortOrder;
    };
    std::vector<CanvasRoot> canvases;
    auto collect = [&](auto& self, Object* o) -> void {
        if (!Visible(*o)) return;
        if (auto* canvas = o->GetComponent<Canvas>(); canvas && canvas->Enabled())
            canvases.push_back({o, canvas->sortOrder});
        for (Object* child : o->Children())
            self(self, child);
    };
    for (const auto& o : engine.Objects()) {
        if (o->Parent()) continue;
        roots.push_back(o.get());
        collect(collect, o.get());
    }
    DrawWorld(roots);
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const CanvasRoot& a, const CanvasRoot& b) { return a.sortOrder < b.sortOrder; });
    Space ui{false, engine.CanvasScale()};
    for (const CanvasRoot& c : canvases)
        DrawCanvasTree(*c.object, *c.object, ui);
    PopClip();
    texts.EndFrame();
    sprites.EndFrame();
}

}  // namespace kf
