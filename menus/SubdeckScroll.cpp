/*
 * Gives each row's Subdeck component, when it has one, its record's id.
 */
#include "menus/SubdeckScroll.h"

#include "menus/Subdeck.h"
#include "platform/core/Object.h"

void SubdeckScroll::SetRecord(kf::Object& row, const SubdeckDetail& detail) {
    if (auto* record = row.GetComponent<Subdeck>()) record->subdeckId = detail.id;
}
