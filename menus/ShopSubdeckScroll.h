#pragma once
// The catalogue deck screen's subdeck list: titles with the check icon and no word counts. Its
// screen's "Back Button" repeats the catalogue request that led here, so the results are built
// again from fresh data.

#include <vector>

#include "net/SubdeckDetail.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/ScreenData.h"

class ShopSubdeckScroll : public kf::Component {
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
    void ReloadSearchResults();
};
