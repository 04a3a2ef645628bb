#pragma once
// The tutorial's game-state controller: the game's kana bookkeeping and highlighting over a fixed
// supply of fifteen units, with no score, level, clock or game over. Registered as the field's
// game-state controller too, so the shared play-field code reaches this one on the tutorial.

#include <array>
#include <string_view>

#include "platform/core/CurrentInstance.h"
#include "playfield/AI.h"

class Tutorial;

class AITutorial : public AI {
  public:
    // The two scripted rows in lane order: eight units, then seven beside the power-up block.
    static constexpr std::array<std::string_view, 15> TUTORIAL_KANA{
        "ん", "こ", "ろ", "ご", "ほ", "み", "に", "た", "か", "じゃ", "い", "く", "な", "し", "の"};

    static kf::CurrentInstance<AITutorial> ai;

    kf::Ref<Tutorial> tutorial;

    AITutorial();
    void Configure(const kf::ComponentSettings& settings) override;
    void Created() override;
    void Start() override;
    void Describe(kf::JsonWriter& out) const override;

    void SetNextKana() override;
};
