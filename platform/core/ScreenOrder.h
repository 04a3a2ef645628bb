#pragma once
// The order a screen's shown objects draw in (docs/drawing.md), shared by drawing and by the
// pointer's hit test, which walks it from the top down:
//   world objects (not under a canvas) by sort order, ties in tree order; then
//   canvases by ascending sort order (ties in tree order), each in tree order, parents first.

#include <vector>

#include "platform/core/Math.h"

namespace kf {

class Engine;
class Object;

struct OrderedObject {
    Object* object = nullptr;
    int layer = 0;         // 0 the world, then 1, 2, ... one per canvas in drawing order
    int sortKey = 0;       // world: the sort order; canvas: the canvas's sort order
    bool clipped = false;  // under a clipping widget (a scroll area): shown only inside `clip`
    Rect clip;             // canvas units
};

class ScreenOrder {
  public:
    void Collect(const Engine& engine);
    const std::vector<OrderedObject>& World() const { return world; }
    const std::vector<OrderedObject>& Ui() const { return ui; }

  private:
    void VisitWorld(Object& o, int inheritedOrder);
    void VisitCanvas(Object& o, const Object& root, int layer, int sortKey, bool clipped, Rect clip);

    std::vector<OrderedObject> world;
    std::vector<OrderedObject> ui;
    struct CanvasRoot {
        Object* object;
        int sortOrder;
    };
    std::vector<CanvasRoot> canvases;
};

}  // namespace kf
