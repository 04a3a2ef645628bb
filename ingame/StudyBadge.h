#pragma once
// In study mode: shows the "Study" badge and hides what has no value there (the row clock's
// track). Nothing shows before a game has started.

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Required.h"

namespace kf {
class Object;
}

class StudyBadge : public kf::Component {
  public:
    kf::Required<kf::Object> badge;
    std::vector<kf::Required<kf::Object>> hiddenInStudy;

    void Configure(const kf::ComponentSettings& settings) override;
    void Start() override;
    void Update() override;

  private:
    bool applied = false;
};
