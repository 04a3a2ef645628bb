#pragma once
// A one-line text input field. Password fields draw their text masked.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace kf {

class TextInput : public Component {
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
    void AddListener(std::function<void(const std::string&)> action) {
        onChanged.push_back(std::move(action));
    }

    void Configure(const ComponentSettings& settings) override;
    void Describe(Value& out) const override;

  private:
    void Notify();
    std::string text;
    std::vector<std::function<void(const std::string&)>> onChanged;
};

}  // namespace kf
