#pragma once
// Turns swipes over the field into its two gestures: left clears the selection, down calls the
// next row.

#include "platform/core/Component.h"
#include "platform/core/CurrentInstance.h"
#include "platform/core/Ref.h"

class SwipeManager;

class BlockPanel : public kf::Component {
  public:
    static kf::CurrentInstance<BlockPanel> item;

    kf::Ref<SwipeManager> swipeControls;
    bool spawnEnabled = true;
    bool clearEnabled = true;
    bool inTutorial = false;

    void Configure(const kf::ComponentSettings& settings) override;
    void Created() override;
    void Start() override;
    void Update() override;
    void Describe(kf::JsonWriter& out) const override;

    void ActivatePanel(bool isActive);
    void ActivateSwipe(bool isActive);
};
