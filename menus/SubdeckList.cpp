/*
 * Builds a column of subdeck rows from the stored list. Start keeps a fixed order: find the
 * content, let the subclass bind its screen, read the records, size the content by their number,
 * then make the rows. Each row gets its title and count first, then its record from the subclass's
 * SetRecord.
 */
#include "menus/SubdeckList.h"

#include "menus/SubdeckRows.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Object.h"

void SubdeckList::Configure(const kf::ComponentSettings& s) {
    rowTemplate = s.Template("rowTemplate");
}

void SubdeckList::Start() {
    scrollContent = Obj().FindChild("Content");
    BindScreen();
    subdecksList = GetSubdeckDetails();
    subdeck_rows::SizeContent(Obj(), scrollContent.Get(), subdecksList.size());
    DisplayDecks();
}

std::vector<SubdeckDetail> SubdeckList::GetSubdeckDetails() {
    return subdeck_rows::Read();
}

void SubdeckList::DisplayDecks() {
    subdeck_rows::Display(
        scrollContent.Get(), rowTemplate, subdecksList,
        [this](kf::Object& row, const SubdeckDetail& detail) { SetSubdeckDetails(row, detail); });
}

void SubdeckList::SetSubdeckDetails(kf::Object& row, const SubdeckDetail& detail) {
    subdeck_rows::SetTitleAndCount(row, detail);
    SetRecord(row, detail);
}

void SubdeckList::Describe(kf::JsonWriter& out) const {
    out.Set("subdecksList", static_cast<int>(subdecksList.size()));
}
