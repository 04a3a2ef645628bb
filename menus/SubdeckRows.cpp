/*
 * Turns the stored subdeck answer into a column of row objects: Read parses it, SizeContent fits
 * the scroll range, and Display creates and places the rows, leaving their contents to the
 * caller's `fill`.
 */
#include "menus/SubdeckRows.h"

#include <string>

#include "menus/RowParts.h"
#include "menus/SubdeckTitle.h"
#include "menus/WordCount.h"
#include "net/JsonHelper.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/ui/ScrollArea.h"
#include "state/ResponseDetails.h"

namespace subdeck_rows {

std::vector<SubdeckDetail> Read() {
    // Callers cannot tell an unreadable answer from an empty list.
    return JsonHelper::FromJson<SubdeckDetail>(ResponseDetails::subdecksJSON)
        .value_or(std::vector<SubdeckDetail>{});
}

void SizeContent(kf::Object& list, kf::Object* content, std::size_t count) {
    const kf::Vec2 size{100.0f, static_cast<float>(count) * ROW_HEIGHT};
    // With a ScrollArea `content` is not used, so it may be null.
    if (auto* area = list.GetComponent<kf::ScrollArea>())
        area->SetContentSize(size);
    else if (content)
        content->SetSize(size);
}

void Display(kf::Object* content, const kf::TemplateRef& rowTemplate, const std::vector<SubdeckDetail>& list,
             const std::function<void(kf::Object&, const SubdeckDetail&)>& fill) {
    if (!content) {
        if (!list.empty()) kf::Log::Error("Subdeck list without its \"Content\"");
        return;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        kf::Object& row = content->GetEngine().Instantiate(rowTemplate, content);
        fill(row, list[i]);
        // Rows run downwards: row 0 sits at y -82, row 2 at -82 - 184 * 2 = -450.
        row.SetLocalPosition({ROW_X, FIRST_Y - ROW_HEIGHT * static_cast<float>(i), 0.0f});
    }
}

void SetTitleAndCount(kf::Object& row, const SubdeckDetail& detail) {
    row_parts::ShowPlain(row_parts::LabelIn<SubdeckTitle>(row), detail.title);
    if (kf::Label* count = row_parts::LabelIn<WordCount>(row))
        count->SetText(std::to_string(detail.word_count));
}

}  // namespace subdeck_rows
