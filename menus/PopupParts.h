#pragma once
// Finding the named parts of a popup made from a template, inside that copy only (another popup
// of the same kind may be open beside it).

#include <string>
#include <string_view>

#include "platform/core/Object.h"
#include "platform/core/ui/Button.h"
#include "platform/core/ui/Label.h"

namespace popup_parts {

// The first descendant of `root` named `name`, depth first; null when there is none.
inline kf::Object* Find(const kf::Object& root, std::string_view name) {
    for (kf::Object* child : root.Children()) {
        if (child->Removing()) continue;
        if (child->Name() == name) return child;
        if (kf::Object* found = Find(*child, name)) return found;
    }
    return nullptr;
}

// Sets the first label in the part (or one of its children); false when there is none.
inline bool SetText(const kf::Object& root, std::string_view name, std::string text) {
    kf::Object* part = Find(root, name);
    auto* label = part ? part->GetComponentInChildren<kf::Label>(true) : nullptr;
    if (!label) return false;
    label->SetText(std::move(text));
    return true;
}

// The button on the part or the first one inside it.
inline kf::Button* ButtonOf(const kf::Object& root, std::string_view name) {
    kf::Object* part = Find(root, name);
    return part ? part->GetComponentInChildren<kf::Button>(true) : nullptr;
}

// Binds the part's button to a method of `owner`; the binding goes when `owner` does.
template <class T>
void Bind(const kf::Object& root, std::string_view name, T& owner, void (T::*method)()) {
    kf::BindButton(Find(root, name), owner, method);
}

}  // namespace popup_parts
