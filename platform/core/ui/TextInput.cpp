/*
 * Holds an editable line of text and draws it with its placeholder, composition, caret and focus
 * border. TypeText and EraseBack check `interactable` and then call AppendText and Backspace,
 * which do not check it. Edits work on whole UTF-8 characters and end in Notify when the text
 * changed. The composition stays separate from `text`: it is drawn after it while the field has
 * focus and cleared when focus is lost.
 */
#include "platform/core/ui/TextInput.h"

#include <algorithm>
#include <cmath>

#include "platform/core/DrawList.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Object.h"
#include "platform/core/ScreenData.h"
#include "platform/core/Utf8.h"
#include "platform/core/Value.h"
#include "platform/core/ui/Image.h"
#include "platform/core/ui/WidgetValues.h"

namespace kf {
namespace {

const Color FIELD_BACKGROUND{0.97f, 0.97f, 0.98f, 1.0f};
const Color FIELD_FOCUS = Color::FromBytes(110, 190, 255);
constexpr float FIELD_PADDING = 16.0f;  // canvas units
constexpr float FIELD_RADIUS = 12.0f;

}  // namespace

void TextInput::SetText(const std::string& value) {
    auto chars = Utf8::Characters(value);
    // The limit counts characters, not bytes, and cuts from the end. Typing into a full field
    // therefore gives the same text again and returns below without notifying.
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
    // Removes a whole character, so a multi-byte one is never left cut in the middle.
    chars.pop_back();
    std::string joined;
    for (const auto& c : chars)
        joined += c;
    text = std::move(joined);
    Notify();
}

std::string TextInput::DisplayText() const {
    if (!password) return text;
    // One asterisk per character, not per byte: three characters of three bytes each show as three
    // asterisks, not nine.
    return std::string(Utf8::Characters(text).size(), '*');
}

void TextInput::Notify() {
    // The copy keeps the loop valid if a listener registers another. Each call passes the current
    // `text`, so a listener that edits the field changes what later ones receive.
    auto actions = onChanged;
    for (auto& action : actions)
        action(text);
}

void TextInput::SetFocused(bool value) {
    focused = value;
    // An unfinished composition is discarded here, not added to the text.
    if (!value) composition.clear();
}

void TextInput::TypeText(const std::string& typed) {
    if (interactable) AppendText(typed);
}

void TextInput::EraseBack() {
    if (interactable) Backspace();
}

void TextInput::Draw(DrawContext& ctx) const {
    const Rect& rect = ctx.ObjectRect();
    if (rect.w <= 0.0f || rect.h <= 0.0f) return;
    // An Image on the same object serves as the background, so the default fill is left out.
    if (!Obj().GetComponent<Image>()) ctx.Fill(rect, FIELD_BACKGROUND, FIELD_RADIUS);
    float pixel = ctx.PixelsPerUnit() > 0.0f ? 1.0f / ctx.PixelsPerUnit() : 0.0f;
    float padding = FIELD_PADDING * ctx.Scale();
    static const std::string NONE;
    const std::string& composing = focused ? composition : NONE;
    std::string shown = DisplayText();
    bool showsPlaceholder = shown.empty() && composing.empty();
    Color color = textColor;
    if (showsPlaceholder) {
        shown = placeholder;
        color.a *= 0.62f;  // fainter than typed text, still legible on the light field
    }
    // The factors multiply: a placeholder in a disabled field keeps 0.62 * 0.6, about 0.37, of its
    // alpha.
    if (!interactable) color.a *= 0.6f;

    Rect inner{rect.x + padding, rect.y, std::max(0.0f, rect.w - 2 * padding), rect.h};
    float shownWidth = ctx.TextWidth(shown, fontSize);
    // A placeholder counts as no width, so the caret stays at the start of the field.
    float typedWidth = showsPlaceholder ? 0.0f : shownWidth;
    float editWidth = ctx.TextWidth(composing, fontSize);
    float caretW = std::max(pixel, 2.5f);
    // Past the right edge, the text slides left so the end being typed and the caret stay in view.
    float shift = std::max(0.0f, typedWidth + editWidth + pixel + caretW - inner.w);
    ctx.PushClip(inner);
    // With an inner width of 300, 320 of typed text, a pixel of 1 and a caret of 2.5, the shift is
    // 23.5 and the caret ends exactly at the right edge.
    float x = inner.x - shift;
    auto line = [&](const std::string& t, float width, Color c) {
        if (t.empty()) return;
        DrawItem& item = ctx.Text({x, inner.y, width, inner.h}, t, fontSize, c);
        // Typed tags such as <b> must appear as they are, not turn text bold.
        item.markup = false;
        item.align = TextAlign::Left;
    };
    line(shown, shownWidth, color);
    x += typedWidth;
    if (!composing.empty()) {
        line(composing, editWidth, textColor);
        float thickness = std::max(pixel, 2.0f);
        ctx.Fill({x, inner.y + inner.h * 0.22f - thickness, editWidth, thickness}, textColor);
        x += editWidth;
    }
    // The caret shows during the first half of each second.
    if (focused && std::fmod(ctx.RealSeconds(), 1.0) < 0.5) {
        float caretH = inner.h * 0.6f;
        ctx.Fill({x + pixel, inner.y + (inner.h - caretH) * 0.5f, caretW, caretH}, textColor);
    }
    // The border below lies outside `inner`, so the clip has to end first.
    ctx.PopClip();
    if (focused) {
        float border = std::max(pixel, 3.0f);
        ctx.Fill({rect.x, rect.y, rect.w, border}, FIELD_FOCUS);
        ctx.Fill({rect.x, rect.y + rect.h - border, rect.w, border}, FIELD_FOCUS);
        ctx.Fill({rect.x, rect.y, border, rect.h}, FIELD_FOCUS);
        ctx.Fill({rect.x + rect.w - border, rect.y, border, rect.h}, FIELD_FOCUS);
    }
}

void TextInput::Summarize(WidgetSummary& out) const {
    out.value = kf::Value(password ? DisplayText() : text);
}

void TextInput::Configure(const ComponentSettings& s) {
    placeholder = s.String("placeholder", placeholder);
    password = s.Bool("password", password);
    interactable = s.Bool("interactable", interactable);
    fontSize = s.Float("fontSize", fontSize);
    textColor = s.ColorValue("textColor", textColor);
    int limit = s.Int("characterLimit", static_cast<int>(characterLimit));
    // Tested before the cast, which would turn -1 into the largest size_t.
    if (limit <= 0) s.Fail("characterLimit must be positive");
    characterLimit = static_cast<std::size_t>(limit);
    // Comes after the limit so that the new limit applies to this text; listeners are told if it
    // changes.
    SetText(s.String("text", text));
}

void TextInput::Describe(JsonWriter& out) const {
    // A password field never shows its text, not even to tools.
    out.Set("text", password ? DisplayText() : text);
    out.Set("password", password);
    out.Set("focused", focused);
}

}  // namespace kf
