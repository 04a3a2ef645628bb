/*
 * Runs one named tween at a time on the object's scale, position or image alpha. Play picks the
 * state and restarts its clock, Update advances the clock and hands Apply a progress from 0 to 1,
 * and Apply writes the pose for the state's kind. Scale and position are computed from the rest
 * pose taken in Created, so Created must run before the first Play.
 */
#include "platform/core/ui/Animator.h"

#include "platform/core/Clock.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/ScreenData.h"
#include "platform/core/ui/Image.h"
#include "platform/core/ui/WidgetValues.h"

namespace kf {

const Animator::State* Animator::Find(const std::string& name) const {
    for (const auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

void Animator::Created() {
    restScale = Obj().Scale();
    restPosition = Obj().LocalPosition();
}

void Animator::Play(const std::string& stateName) {
    if (!Find(stateName)) {
        Log::Error("Animation state not found: " + stateName);
        return;
    }
    current = stateName;
    elapsed = 0.0f;
    playing = true;
    ++playCount;
    Apply(0.0f);
}

void Animator::Update() {
    if (!playing) return;
    const State* state = Find(current);
    // The state is looked up by name each frame, so a list replaced by Configure without that name
    // ends the tween here.
    if (!state) {
        playing = false;
        return;
    }
    elapsed += Time::DeltaTime();
    // A duration of zero or less jumps straight to the end; 0.25 s into a 0.5 s state gives 0.5.
    float t = state->duration > 0.0f ? std::min(1.0f, elapsed / state->duration) : 1.0f;
    Apply(t);
    if (t >= 1.0f) playing = false;
}

void Animator::Apply(float t) {
    const State* state = Find(current);
    if (!state) return;
    constexpr float PI = 3.14159265f;
    if (state->kind == "pulse") {
        // Half a sine wave: amount 0.25 gives 1.25 times the rest scale at t = 0.5, and rest again
        // at 1.
        Obj().SetScale(restScale * (1.0f + state->amount * std::sin(PI * t)));
    } else if (state->kind == "grow") {
        // Eases out so the growth settles softly at full size.
        float eased = 1.0f - (1.0f - t) * (1.0f - t);
        Obj().SetScale(restScale * eased);
    } else if (state->kind == "fade") {
        if (auto* image = Obj().GetComponent<Image>()) image->color.a = t;
    } else if (state->kind == "shake") {
        // Four full swings that fade out, ending at the rest position.
        float dx = state->amount * std::sin(t * PI * 8.0f) * (1.0f - t);
        Obj().SetLocalPosition({restPosition.x + dx, restPosition.y, restPosition.z});
    }
}

void Animator::Configure(const ComponentSettings& s) {
    if (!s.Has("states")) return;
    states.clear();
    for (const ComponentSettings& item : s.Each("states")) {
        State st;
        st.name = item.String("name");
        if (st.name.empty()) item.Fail("every animation state needs a name");
        st.kind = item.String("kind", st.kind);
        if (st.kind != "pulse" && st.kind != "grow" && st.kind != "fade" && st.kind != "shake")
            item.Fail("unknown animation kind '" + st.kind + "'");
        st.duration = item.Float("duration", st.duration);
        st.amount = item.Float("amount", st.amount);
        states.push_back(st);
    }
}

void Animator::Describe(JsonWriter& out) const {
    out.Set("state", current);
    out.Set("playing", playing);
    out.Set("playCount", playCount);
}

}  // namespace kf
