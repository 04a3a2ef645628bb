#pragma once
// Paints the frame's draw list on the page's canvas through its 2D context (docs/drawing.md):
// black bars around the letterboxed canvas rectangle, the camera's background over it, then every
// item in order inside its clip: rounded fills, pictures decoded by the browser (tinted,
// nine-sliced, cut, turned) and text laid out and drawn by the browser with the device's font.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/DrawList.h"

namespace kf {

class Engine;

class WebCanvas {
  public:
    explicit WebCanvas(const Engine& engine);
    ~WebCanvas();
    WebCanvas(const WebCanvas&) = delete;
    WebCanvas& operator=(const WebCanvas&) = delete;

    // Builds and paints the frame; with `onlyIfChanged`, a frame that would show just what the
    // canvas shows already is not painted. Returns whether it painted.
    bool Paint(bool onlyIfChanged);
    const DrawList& BuildList();
    std::uint64_t Paints() const { return paints; }

  private:
    // Measures with the browser's font, so a field's caret sits at its text's end.
    class BrowserMeasurer : public TextMeasurer {
      public:
        float Width(const std::string& text, bool bold, bool markup, float pixelSize) override;
    };
    struct Picture {
        int id = -1;  // -1: not found or not readable
        std::shared_ptr<const std::string> bytes;
        std::uint64_t lastUsed = 0;
    };

    // The browser's picture for a sprite item, loaded the first time it is asked for.
    int PictureId(const DrawItem& item);
    void PaintItem(const DrawItem& item, float scale);
    void DropUnused();

    const Engine& engine;
    BrowserMeasurer measurer;
    DrawListBuilder builder;
    DrawList list;
    std::vector<DrawItem> painted;  // the last painted frame's items
    Color paintedBackground;
    Vec2 paintedSize;
    std::map<std::string, Picture> files;              // by resource path
    std::map<const std::string*, Picture> downloaded;  // by the bytes they were given
    int nextId = 0;
    std::uint64_t frame = 0;
    std::uint64_t paints = 0;
};

}  // namespace kf
