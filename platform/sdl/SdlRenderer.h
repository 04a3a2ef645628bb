#pragma once
// Draws the engine's objects into the window, in this order (docs/drawing.md):
//   1. the camera's background over the letterboxed canvas (black bars outside it);
//   2. world objects: images by their sort order, then tree order; a label goes with the image it
//      sits on or under;
//   3. UI canvases by ascending sort order, each in tree order (parents under children), scroll
//      areas clipped to their rect; popups and the loading indicator are canvases of high order.

#include <SDL.h>

#include <vector>

#include "platform/core/Object.h"

namespace kf {

class Engine;
class Image;
class Label;
class Slider;
class TextInput;
class SdlInput;
class SpriteCache;
class TextCache;

class SdlRenderer {
  public:
    SdlRenderer(SDL_Renderer* renderer, Engine& engine, TextCache& texts, SpriteCache& sprites,
                const SdlInput& input);
    // Draws one frame into the back buffer; the caller presents it.
    void Draw();
    // The canvas's rectangle in the window's pixels (SDL's y down).
    SDL_Rect CanvasViewport() const;

  private:
    struct Space {
        bool world;
        float unitPixels;  // pixels per unit of this space (font sizes are in these units)
    };
    SDL_FRect ToPixels(const Object::Rect& r, const Space& space) const;
    void DrawWorld(const std::vector<Object*>& roots);
    void DrawCanvasTree(Object& object, const Object& root, const Space& space);
    void DrawImage(const Image& image, const SDL_FRect& rect, Color tint, float unitPixels);
    void DrawLabel(const Label& label, const SDL_FRect& rect, float unitPixels);
    void DrawSlider(const Slider& slider, const SDL_FRect& rect);
    void DrawTextInput(const TextInput& field, const SDL_FRect& rect, float unitPixels);
    void FillRounded(const SDL_FRect& rect, float radius, Color color);
    void PushClip(const SDL_FRect& rect);
    void PopClip();

    SDL_Renderer* renderer;
    Engine& engine;
    TextCache& texts;
    SpriteCache& sprites;
    const SdlInput& input;
    int outputHeight = 0;
    std::vector<SDL_Rect> clips;
};

}  // namespace kf
