/*
 * Polls the animator's play count instead of listening for events: a changed count means a state
 * was played, and its name picks the text. The sign then stays up until holdSeconds of accumulated
 * frame time have passed.
 */
#include "ingame/MultiplierCallout.h"

#include "platform/core/Clock.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Object.h"
#include "platform/core/ScreenData.h"
#include "platform/core/ui/Animator.h"
#include "platform/core/ui/Label.h"

void MultiplierCallout::Configure(const kf::ComponentSettings& s) {
    callout = s.Require<kf::Object>(s.String("callout", "Callout"));
    text = s.Require<kf::Label>(s.String("text", "Callout/Text"));
    holdSeconds = s.Float("holdSeconds", holdSeconds);
    // Animation states to what the sign says.
    texts = s.StringMap("texts");
}

void MultiplierCallout::Start() {
    animator = Obj().GetComponent<kf::Animator>();
    // Plays made before this point count as seen, so the sign does not pop up at the start.
    if (kf::Animator* a = animator.Get()) seenPlays = a->PlayCount();
    if (kf::Object* c = callout.Get()) c->SetActive(false);
}

void MultiplierCallout::Update() {
    kf::Animator* a = animator.Get();
    kf::Object* c = callout.Get();
    if (!a || !c) return;
    // Comparing counts rather than state names also catches the same state played twice in a row,
    // which restarts the timer.
    if (a->PlayCount() != seenPlays) {
        seenPlays = a->PlayCount();
        auto it = texts.find(a->CurrentState());
        if (it != texts.end()) {
            if (kf::Label* label = text.Get()) label->SetText(it->second);
            c->SetActive(true);
            shownFor = 0.0f;
        }
        // Time is counted from the next update on. A state without a text ends here too, leaving
        // the sign as it was.
        return;
    }
    if (!c->ActiveSelf()) return;
    shownFor += kf::Time::DeltaTime();
    if (shownFor >= holdSeconds) c->SetActive(false);
}

void MultiplierCallout::Describe(kf::JsonWriter& out) const {
    kf::Object* c = callout.Get();
    out.Set("shown", c && c->ActiveSelf());
    kf::Label* label = text.Get();
    out.Set("text", label ? label->Text() : std::string());
}
