#pragma once
// The library deck screen's subdeck list: one row per subdeck with its title and word count; a
// row opens that subdeck's groups.

#include <vector>

#include "net/SubdeckDetail.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/ScreenData.h"

class SubdeckScroll : public kf::Component {
  public:
    kf::TemplateRef rowTemplate;
    std::vector<SubdeckDetail> subdecksList;
    kf::Ref<kf::Object> scrollContent;

    void Configure(const kf::ComponentSettings& settings) override;
    void Start() override;
    void Describe(kf::Value& out) const override;

    std::vector<SubdeckDetail> GetSubdeckDetails();
    void DisplayDecks();
    void SetSubdeckDetails(kf::Object& row, const SubdeckDetail& detail);
};
