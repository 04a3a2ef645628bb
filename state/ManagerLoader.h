#pragma once
// Put on one object of every screen that may open a run (screens include "Shared/Managers"):
// makes the music manager, the effects manager and the cross-screen state from their templates
// when the run has none yet. A copy made anyway would only remove itself again.
//
//     {"name": "Managers", "components": [{"type": "ManagerLoader", "musicManager": "MusicManager",
//       "sfxManager": "SFXManager", "responseDetails": "ResponseDetails"}]}

#include "platform/core/Component.h"
#include "platform/core/ScreenData.h"

class ManagerLoader : public kf::Component {
  public:
    void Configure(const kf::ComponentSettings& settings) override;
    void Created() override;

  private:
    kf::TemplateRef musicManager;
    kf::TemplateRef sfxManager;
    kf::TemplateRef responseDetails;
};
