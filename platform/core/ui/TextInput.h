#pragma once
// A one-line text input field: a light rounded field (unless its object has an Image), the text
// or its masked form for passwords, the placeholder when empty, an input method's composition
// underlined, a caret and an outline while focused. A press on it gives it the keyboard.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Widget.h"

namespace kf {

class TextInput : public Widget {
  public:
    std::string placeholder;
    bool password = false;
    bool interactable = true;
    bool focused = false;
    std::size_t characterLimit = 256;
    float fontSize = 36.0f;
    Color textColor{0.1f, 0.1f, 0.12f, 1};

    const std::string& Text() const { return text; }
    // Replaces the text (cut to the limit at a character boundary, broken UTF-8 mended).
    void SetText(const std::string& value);
    void AppendText(const std::string& typed);
    void Backspace();                 // removes the last character
    std::string DisplayText() const;  // masked for passwords
    const std::string& Composition() const { return composition; }
    void AddListener(std::function<void(const std::string&)> action) {
        onChanged.push_back(std::move(action));
    }

    void Configure(const ComponentSettings& settings) override;
    void Describe(JsonWriter& out) const override;

    void Draw(DrawContext& ctx) const override;
    bool Interactive() const override { return true; }
    bool TakesText() const override { return interactable; }
    void SetFocused(bool value) override;
    bool Focused() const override { return focused; }
    void TypeText(const std::string& typed) override;
    void EraseBack() override;
    void SetComposition(const std::string& value) override { composition = value; }
    void Summarize(WidgetSummary& out) const override;

  private:
    void Notify();
    std::string text;
    std::string composition;
    std::vector<std::function<void(const std::string&)>> onChanged;
};

}  // namespace kf
