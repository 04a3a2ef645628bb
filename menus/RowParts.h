#pragma once
// Finding the marked parts of a list row or tile, inside that copy only.

#include <string>

#include "platform/core/Object.h"
#include "platform/core/ui/Image.h"
#include "platform/core/ui/Label.h"

namespace row_parts {

// The object carrying the mark `Mark` in `row` (itself or a descendant), or null.
template <class Mark>
kf::Object* Marked(const kf::Object& row) {
    Mark* mark = row.GetComponentInChildren<Mark>(true);
    return mark ? &mark->Obj() : nullptr;
}

// The first label inside the marked part, or null.
template <class Mark>
kf::Label* LabelIn(const kf::Object& row) {
    kf::Object* part = Marked<Mark>(row);
    return part ? part->GetComponentInChildren<kf::Label>(true) : nullptr;
}

// The first image inside the marked part, or null.
template <class Mark>
kf::Image* ImageIn(const kf::Object& row) {
    kf::Object* part = Marked<Mark>(row);
    return part ? part->GetComponentInChildren<kf::Image>(true) : nullptr;
}

// Names that come from the server or the player are shown as they are: markup in them is text.
inline void ShowPlain(kf::Label* label, std::string text) {
    if (!label) return;
    label->richText = false;
    label->SetText(std::move(text));
}

}  // namespace row_parts
