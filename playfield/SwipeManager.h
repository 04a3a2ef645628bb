#pragma once
// Recognises taps and swipes from the pointer and the first touch, in screen pixels. A press
// gives at most one swipe; the player lifts and presses again for another.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

class SwipeManager : public kf::Component {
  public:
    // Screen pixels, not scaled by screen density.
    static constexpr float SWIPE_THRESHOLD = 150.0f;

    bool tap = false;
    bool swipeLeft = false;
    bool swipeRight = false;
    bool swipeUp = false;
    bool swipeDown = false;
    bool isDragging = false;
    kf::Vec2 startTouch;
    kf::Vec2 swipeDelta;

    kf::Vec2 SwipeDelta() const { return swipeDelta; }
    bool Tap() const { return tap; }
    bool SwipeLeft() const { return swipeLeft; }
    bool SwipeRight() const { return swipeRight; }
    bool SwipeUp() const { return swipeUp; }
    bool SwipeDown() const { return swipeDown; }

    void Update() override;
    void Describe(kf::JsonWriter& out) const override;

  private:
    void Reset();
};
