/*
 * Turns pointer and touch input into flags that other components poll. Each update clears the
 * flags, tracks the start and end of a press, measures the drag from startTouch and, past the
 * threshold, raises one direction flag and ends the drag.
 */
#include "playfield/SwipeManager.h"

#include <cmath>

#include "platform/core/Input.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Value.h"

void SwipeManager::Update() {
    // Flags last for one update, so a reader has to poll every frame to catch them.
    tap = swipeLeft = swipeRight = swipeUp = swipeDown = false;

    if (kf::Input::PointerWentDown()) {
        isDragging = true;
        tap = true;
        startTouch = kf::Input::PointerPosition();
    } else if (kf::Input::PointerWentUp()) {
        isDragging = false;
        Reset();
    }

    const auto& touches = kf::Input::Touches();
    if (!touches.empty()) {
        const kf::Touch& first = touches.front();
        if (first.phase == kf::TouchPhase::Began) {
            tap = true;
            isDragging = true;
            startTouch = first.position;
        } else if (first.phase == kf::TouchPhase::Ended || first.phase == kf::TouchPhase::Cancelled) {
            isDragging = false;
            Reset();
        }
    }

    swipeDelta = {};
    if (isDragging) {
        // The first touch takes precedence over the pointer when both are present.
        if (!touches.empty())
            swipeDelta = touches.front().position - startTouch;
        else if (kf::Input::PointerHeld())
            swipeDelta = kf::Input::PointerPosition() - startTouch;
    }

    // A drag of (-160, 40) is about 165 pixels long and mostly horizontal, so it counts as left;
    // equal horizontal and vertical parts count as vertical.
    if (swipeDelta.Length() > SWIPE_THRESHOLD) {
        float dx = swipeDelta.x;
        float dy = swipeDelta.y;
        if (std::fabs(dx) > std::fabs(dy)) {
            if (dx < 0)
                swipeLeft = true;
            else
                swipeRight = true;
        } else {
            // Screen y grows upward.
            if (dy < 0)
                swipeDown = true;
            else
                swipeUp = true;
        }
        // Clearing isDragging here stops the same held press from raising the flag again next
        // frame.
        Reset();
    }
}

void SwipeManager::Reset() {
    startTouch = {};
    swipeDelta = {};
    isDragging = false;
}

void SwipeManager::Describe(kf::JsonWriter& out) const {
    out.Set("tap", tap);
    out.Set("swipeLeft", swipeLeft);
    out.Set("swipeRight", swipeRight);
    out.Set("swipeUp", swipeUp);
    out.Set("swipeDown", swipeDown);
    out.Set("isDragging", isDragging);
    out.Set("startTouch", kf::Value(std::vector<float>{startTouch.x, startTouch.y}));
    out.Set("swipeDelta", kf::Value(std::vector<float>{swipeDelta.x, swipeDelta.y}));
}
