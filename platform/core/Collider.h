#pragma once
// An axis-aligned area on an object: a trigger area (reports first contacts) or a plain body
// (something trigger areas touch, such as the floor). Rectangles that overlap or meet at an
// edge touch; see docs/frame.md for the contact rules.

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace kf {

class Collider : public Component {
  public:
    Vec2 size{1.0f, 1.0f};
    Vec2 offset;
    bool isTrigger = true;

    void Created() override;
    void Removed() override;
    void Configure(const ComponentSettings& settings) override;
    void Describe(JsonWriter& out) const override;

    struct Box {
        float minX, minY, maxX, maxY;
    };
    Box WorldBox() const;
    std::uint32_t Id() const { return id; }

  private:
    std::uint32_t id = 0;
};

}  // namespace kf
