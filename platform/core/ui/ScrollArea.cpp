/*
 * Holds a scroll offset within the distance the content overhangs the view, and moves the content
 * child to match. Setting the offset or the content size ends in ApplyOffset, which places the
 * child relative to its remembered rest position.
 */
#include "platform/core/ui/ScrollArea.h"

#include "platform/core/JsonWriter.h"
#include "platform/core/Object.h"
#include "platform/core/ScreenData.h"
#include "platform/core/Value.h"
#include "platform/core/ui/WidgetValues.h"

namespace kf {

Object* ScrollArea::Content() const {
    return Obj().FindChild(contentName);
}

Vec2 ScrollArea::ContentSize() const {
    Object* content = Content();
    return content ? content->Size() : Vec2{};
}

void ScrollArea::SetContentSize(Vec2 size) {
    if (Object* content = Content()) content->SetSize(size);
    // A smaller content may leave the old offset past its end, so it is clamped again.
    SetOffset(offset);
}

void ScrollArea::SetOffset(Vec2 value) {
    Vec2 view = Obj().Size();
    Vec2 content = ContentSize();
    // Content 900 high in a view 600 high scrolls from 0 to 300; content that fits gives 0 and
    // stays put.
    float maxX = std::max(0.0f, content.x - view.x);
    float maxY = std::max(0.0f, content.y - view.y);
    offset.x = horizontal ? std::clamp(value.x, 0.0f, maxX) : 0.0f;
    offset.y = vertical ? std::clamp(value.y, 0.0f, maxY) : 0.0f;
    ApplyOffset();
}

void ScrollArea::ApplyOffset() {
    Object* content = Content();
    if (!content) return;
    // Read only once, before the first move: a later reading would already include an offset, and
    // the shifts would add up.
    if (!restTaken) {
        contentRest = content->LocalPosition();
        restTaken = true;
    }
    // Scrolling down moves the content up.
    content->SetLocalPosition({contentRest.x - offset.x, contentRest.y + offset.y, contentRest.z});
}

void ScrollArea::Start() {
    ApplyOffset();
}

void ScrollArea::Configure(const ComponentSettings& s) {
    vertical = s.Bool("vertical", vertical);
    horizontal = s.Bool("horizontal", horizontal);
    contentName = s.String("content", contentName);
}

void ScrollArea::Describe(JsonWriter& out) const {
    Vec2 size = ContentSize();
    out.Set("contentSize", Value(std::vector<float>{size.x, size.y}));
    out.Set("offset", Value(std::vector<float>{offset.x, offset.y}));
}

}  // namespace kf
