#include "platform/core/ScreenOrder.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Widget.h"
#include "platform/core/ui/Canvas.h"

namespace kf {
namespace {

bool Shown(const Object& o) {
    return o.ActiveSelf() && !o.Removing();
}

// The first sort order one of the object's widgets gives; a caption keeps its block's.
int SortOrderOf(const Object& o, int inherited) {
    for (const auto& c : o.Components())
        if (const Widget* w = c->AsWidget())
            if (auto order = w->SortOrder()) return *order;
    return inherited;
}

bool ClipsChildren(const Object& o) {
    for (const auto& c : o.Components())
        if (const Widget* w = c->AsWidget(); w && w->Enabled() && w->ClipsChildren()) return true;
    return false;
}

}  // namespace

void ScreenOrder::Collect(const Engine& engine) {
    world.clear();
    ui.clear();
    canvases.clear();
    for (const auto& o : engine.Objects())
        if (!o->Parent()) VisitWorld(*o, 0);
    std::stable_sort(world.begin(), world.end(),
                     [](const OrderedObject& a, const OrderedObject& b) { return a.sortKey < b.sortKey; });
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const CanvasRoot& a, const CanvasRoot& b) { return a.sortOrder < b.sortOrder; });
    int layer = 1;
    for (const CanvasRoot& c : canvases)
        VisitCanvas(*c.object, *c.object, layer++, c.sortOrder, false, {});
}

// One pass over the tree finds the world objects and every canvas, nested ones included.
void ScreenOrder::VisitWorld(Object& o, int inheritedOrder) {
    if (!Shown(o)) return;
    if (const Canvas* canvas = o.GetComponent<Canvas>()) {
        if (canvas->Enabled()) canvases.push_back({&o, canvas->sortOrder});
        // A canvas's tree is UI; canvases nested in it are found here all the same.
        auto findNested = [&](auto& self, Object& child) -> void {
            if (!Shown(child)) return;
            if (const Canvas* nested = child.GetComponent<Canvas>(); nested && nested->Enabled())
                canvases.push_back({&child, nested->sortOrder});
            for (Object* grandchild : child.Children())
                self(self, *grandchild);
        };
        for (Object* child : o.Children())
            findNested(findNested, *child);
        return;
    }
    int order = SortOrderOf(o, inheritedOrder);
    world.push_back({&o, 0, order, false, {}});
    for (Object* child : o.Children())
        VisitWorld(*child, order);
}

void ScreenOrder::VisitCanvas(Object& o, const Object& root, int layer, int sortKey, bool clipped,
                              Rect clip) {
    if (!Shown(o)) return;
    if (&o != &root && o.GetComponent<Canvas>()) return;  // a nested canvas keeps its own order
    ui.push_back({&o, layer, sortKey, clipped, clip});
    if (ClipsChildren(o)) {
        Rect own = o.WorldRect();
        clip = clipped ? clip.Intersect(own) : own;
        clipped = true;
    }
    for (Object* child : o.Children())
        VisitCanvas(*child, root, layer, sortKey, clipped, clip);
}

}  // namespace kf
