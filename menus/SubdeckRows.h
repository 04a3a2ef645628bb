#pragma once
// What the library's and the catalogue's subdeck lists share: reading the stored subdeck list,
// one column of rows 184 units apart, and each row's title and word count.

#include <functional>
#include <vector>

#include "net/SubdeckDetail.h"
#include "platform/core/ScreenData.h"

namespace kf {
class Object;
}

namespace subdeck_rows {

inline constexpr float ROW_X = 829.0f;
inline constexpr float FIRST_Y = -82.0f;
inline constexpr float ROW_HEIGHT = 184.0f;

// The records of ResponseDetails::subdecksJSON, in order; empty when it has none.
std::vector<SubdeckDetail> Read();
// Sizes the content of `list` for `count` rows (width 100, 184 a row).
void SizeContent(kf::Object& list, kf::Object* content, std::size_t count);
// Creates one row per record in `content`, fills each with `fill` and places it.
void Display(kf::Object* content, const kf::TemplateRef& rowTemplate, const std::vector<SubdeckDetail>& list,
             const std::function<void(kf::Object&, const SubdeckDetail&)>& fill);
// The title and the word count of one row.
void SetTitleAndCount(kf::Object& row, const SubdeckDetail& detail);

}  // namespace subdeck_rows
