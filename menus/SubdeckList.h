#pragma once
// What the library's and the catalogue's subdeck lists hold: the stored subdeck list, one row per
// subdeck with its title and word count. SubdeckScroll and ShopSubdeckScroll give each row its
// record; each is its own component type, so a lookup of one never finds the other.

#include <vector>

#include "net/SubdeckDetail.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/ScreenData.h"

class SubdeckList : public kf::Component {
  public:
    kf::TemplateRef rowTemplate;
    std::vector<SubdeckDetail> subdecksList;
    kf::Ref<kf::Object> scrollContent;

    void Configure(const kf::ComponentSettings& settings) override;
    void Start() override;
    void Describe(kf::JsonWriter& out) const override;

    std::vector<SubdeckDetail> GetSubdeckDetails();
    void DisplayDecks();
    void SetSubdeckDetails(kf::Object& row, const SubdeckDetail& detail);

  protected:
    // Called in Start once the content is found, before the rows are made.
    virtual void BindScreen() {}
    // Gives a filled row its record of `detail`.
    virtual void SetRecord(kf::Object& row, const SubdeckDetail& detail) = 0;
};
