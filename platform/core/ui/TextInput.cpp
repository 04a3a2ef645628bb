#include "platform/core/ui/TextInput.h"

#include "platform/core/ScreenData.h"
#include "platform/core/Utf8.h"
#include "platform/core/ui/WidgetValues.h"

namespace kf {

void TextInput::SetText(const std::string& value) {
    auto chars = Utf8::Characters(value);
    if (chars.size() > characterLimit) chars.resize(characterLimit);
    std::string joined;
    for (const auto& c : chars)
        joined += c;
    if (joined == text) return;
    text = std::move(joined);
    Notify();
}

void TextInput::AppendText(const std::string& typed) {
    SetText(text + typed);
}

void TextInput::Backspace() {
    auto chars = Utf8::Characters(text);
    if (chars.empty()) return;
    chars.pop_back();
    std::string joined;
    for (const auto& c : chars)
        joined += c;
    text = std::move(joined);
    Notify();
}

std::string TextInput::DisplayText() const {
    if (!password) return text;
    return std::string(Utf8::Characters(text).size(), '*');
}

void TextInput::Notify() {
    auto actions = onChanged;
    for (auto& action : actions)
        action(text);
}

void TextInput::Configure(const ComponentSettings& s) {
    placeholder = s.String("placeholder", placeholder);
    password = s.Bool("password", password);
    interactable = s.Bool("interactable", interactable);
    fontSize = s.Float("fontSize", fontSize);
    textColor = s.ColorValue("textColor", textColor);
    int limit = s.Int("characterLimit", static_cast<int>(characterLimit));
    if (limit <= 0) s.Fail("characterLimit must be positive");
    characterLimit = static_cast<std::size_t>(limit);
    SetText(s.String("text", text));
}

void TextInput::Describe(Value& out) const {
    // A password field never shows its text, not even to tools.
    out.Set("text", password ? DisplayText() : text);
    out.Set("password", password);
    out.Set("focused", focused);
}

}  // namespace kf
