#pragma once
// The main menu's "Review due" control: the count of words due today (the server's, else the
// one kept from its last answer), and a tap that starts a review game with the due words.

#include "platform/core/Component.h"

class ReviewDue : public kf::Component {
  public:
    // -1 while nothing is known.
    int due = -1;
    // The count shown is the server's answer of this visit, not the kept one.
    bool fromServer = false;

    void Created() override;
    void Start() override;
    void Describe(kf::JsonWriter& out) const override;

    void Show(int count, bool answered);
    void StartReview();
};
