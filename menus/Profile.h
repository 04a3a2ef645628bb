#pragma once
// Fills the profile screen with the counts of the profile answer that led to it and the game's
// version. The streak row stays hidden when the answer has no streak. The words learned (of those
// seen) and due today come from the review counts, asked as the screen opens; their rows stay
// hidden until the server answers.

#include "platform/core/Component.h"
#include "platform/core/Required.h"

struct ReviewCounts;

class Profile : public kf::Component {
  public:
    // Each shows its value in the first label inside it.
    kf::Required<kf::Object> deckCount;
    kf::Required<kf::Object> wordCount;
    kf::Required<kf::Object> version;

    void Configure(const kf::ComponentSettings& settings) override;
    void Created() override;
    void Start() override;

    void SetDeckCount();
    void SetWordCount();
    void SetStreakCount();
    void SetVersion();
    void SetReviewCounts(const ReviewCounts& counts);
};
