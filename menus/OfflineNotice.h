#pragma once
// Says that the game runs without the server (the start-up check found none, with a login kept
// from an earlier run): its child "Banner" shows for as long as that lasts. The first request the
// server answers ends it, and the banner goes. With "replaces", the sibling of that name (a
// screen's title) is hidden while the banner shows in its place.

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/ScreenData.h"

class OfflineNotice : public kf::Component {
  public:
    std::string replaces;

    void Configure(const kf::ComponentSettings& settings) override;
    void Start() override;
    void Update() override;

  private:
    void Show();

    // Found once: the frame step only compares the flag with what shows.
    kf::Ref<kf::Object> banner;
    kf::Ref<kf::Object> replaced;
};
