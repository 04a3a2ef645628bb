#pragma once
// A picture filling its object's rect: a sprite by resource path ("Sprites/_Icons/checkIcon"), or
// one made from downloaded bytes, tinted by `color`. With no sprite it is a plain rectangle. A UI
// image stops the pointer (unless its object lets taps through).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/DrawList.h"
#include "platform/core/Math.h"
#include "platform/core/Widget.h"

namespace kf {

class Image : public Widget {
  public:
    // Downloaded pictures larger than this are refused.
    static constexpr std::size_t MAX_PICTURE_BYTES = 8u * 1024u * 1024u;

    Color color{1, 1, 1, 1};
    int sortOrder = 0;  // world sprites: higher draws later (on top)
    float cornerRadius = 0.0f;
    bool preserveAspect = false;
    // Nine-slice borders in the picture's own pixels: the corners keep their size however the
    // rect stretches. `pixelsPerUnit` of them make one unit of the object's (1 on a canvas).
    Insets slice;
    float pixelsPerUnit = 1.0f;
    // The part of the picture drawn, in fractions of it (x, y from the bottom-left, w, h).
    Rect source{0.0f, 0.0f, 1.0f, 1.0f};

    const std::string& Sprite() const { return sprite; }
    void SetSprite(std::string resourcePath);
    // A picture from downloaded bytes (PNG or JPEG). Returns false, leaving the old picture, when
    // the bytes are empty or too large; a picture that does not decode draws as nothing.
    bool SetSpriteBytes(std::string bytes, std::string name);
    const std::shared_ptr<const std::string>& SpriteBytes() const { return bytes; }
    std::uint64_t Revision() const { return revision; }

    void Configure(const ComponentSettings& settings) override;
    void Describe(JsonWriter& out) const override;

    void Draw(DrawContext& ctx) const override;
    std::optional<int> SortOrder() const override { return sortOrder; }
    bool BlocksPointer() const override { return true; }
    void Summarize(WidgetSummary& out) const override;

  private:
    std::string sprite;
    std::shared_ptr<const std::string> bytes;
    std::uint64_t revision = 1;
};

}  // namespace kf
