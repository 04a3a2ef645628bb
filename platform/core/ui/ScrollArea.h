#pragma once
// A scrolling viewport: its object's rect is the visible window; the child named by `content`
// ("Content" unless set) holds the items and has a settable size. Drawing and taps are clipped
// to the window, and the window stops the pointer: the wheel or a drag over it scrolls.

#include <string>

#include "platform/core/Math.h"
#include "platform/core/Widget.h"

namespace kf {

class Object;

class ScrollArea : public Widget {
  public:
    bool vertical = true;
    bool horizontal = false;
    std::string contentName = "Content";

    Object* Content() const;
    Vec2 ContentSize() const;
    void SetContentSize(Vec2 size);
    // Scroll offset in canvas units from the top (vertical) / left (horizontal), held in range.
    Vec2 Offset() const { return offset; }
    void SetOffset(Vec2 value);
    void ScrollBy(Vec2 delta) { SetOffset(offset + delta); }

    void Start() override;
    void Configure(const ComponentSettings& settings) override;
    void Describe(JsonWriter& out) const override;

    bool ClipsChildren() const override { return true; }
    bool BlocksPointer() const override { return true; }
    bool Scrolls() const override { return vertical || horizontal; }
    void Scroll(Vec2 delta) override { ScrollBy(delta); }

  private:
    void ApplyOffset();
    Vec2 offset;
    Vec3 contentRest;
    bool restTaken = false;
};

}  // namespace kf
