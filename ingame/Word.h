#pragma once
// One item of the word bank: a word's record plus where it rests and how fast it rises.

#include "ingame/WordRecord.h"
#include "platform/core/Component.h"

class Word : public kf::Component, public WordRecord {
  public:
    static constexpr float RISE_SPEED = 4.0f;

    bool highlighted = false;
    float speed = 0.0f;
    // The slot the word rests in, or last rested in before it began to rise.
    float previousYPos = 0.0f;
    // Picked to rise one slot by the bank, waiting for its turn in the stagger.
    bool risePending = false;
    // Chosen by a lightning strike that has not fired yet: no other strike takes it, and it keeps
    // the strike's tint.
    bool struck = false;

    void Update() override;
    void Describe(kf::JsonWriter& out) const override;

    void SnapWordToPosition();
    // The slot this word will rest in once it stops: where it is heading while it rises, one
    // higher while it waits for its turn to rise.
    float RestingSlot() const;

  private:
    // The slot above the last resting one: where a rising word stops. Asked every frame, it is
    // kept until the resting slot or the bank's table changes.
    float TargetSlot() const;
    mutable std::uint64_t targetTable = 0;
    mutable float targetFrom = 0.0f;
    mutable float target = 0.0f;
};
