#include "menus/SubdeckScroll.h"

#include "menus/Subdeck.h"
#include "menus/SubdeckRows.h"
#include "platform/core/Object.h"

void SubdeckScroll::Configure(const kf::ComponentSettings& s) {
    rowTemplate = s.Template("rowTemplate");
}

void SubdeckScroll::Start() {
    scrollContent = Obj().FindChild("Content");
    subdecksList = GetSubdeckDetails();
    subdeck_rows::SizeContent(Obj(), scrollContent.Get(), subdecksList.size());
    DisplayDecks();
}

std::vector<SubdeckDetail> SubdeckScroll::GetSubdeckDetails() {
    return subdeck_rows::Read();
}

void SubdeckScroll::DisplayDecks() {
    subdeck_rows::Display(
        scrollContent.Get(), rowTemplate, subdecksList,
        [this](kf::Object& row, const SubdeckDetail& detail) { SetSubdeckDetails(row, detail); });
}

void SubdeckScroll::SetSubdeckDetails(kf::Object& row, const SubdeckDetail& detail) {
    subdeck_rows::SetTitleAndCount(row, detail);
    if (auto* record = row.GetComponent<Subdeck>()) record->subdeckId = detail.id;
}

void SubdeckScroll::Describe(kf::Value& out) const {
    out.Set("subdecksList", static_cast<int>(subdecksList.size()));
}
