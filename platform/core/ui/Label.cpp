#include "platform/core/ui/Label.h"

#include "platform/core/ScreenData.h"
#include "platform/core/Utf8.h"
#include "platform/core/ui/WidgetValues.h"

namespace kf {

void Label::SetText(std::string value) {
    std::string clean = Utf8::Sanitize(value);
    if (clean == text) return;
    text = std::move(clean);
    ++revision;
}

void Label::SetColor(Color value) {
    if (value == color) return;
    color = value;
    ++revision;
}

void Label::SetFontSize(float value) {
    if (value == fontSize) return;
    fontSize = value;
    ++revision;
}

std::vector<Label::Run> Label::Runs() const {
    std::vector<Run> runs;
    if (!richText) {
        if (!text.empty()) runs.push_back({text, bold});
        return runs;
    }
    bool inBold = bold;
    std::string current;
    auto flush = [&] {
        if (!current.empty()) runs.push_back({current, inBold});
        current.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 3, "<b>") == 0) {
            flush();
            inBold = true;
            i += 3;
        } else if (text.compare(i, 4, "</b>") == 0) {
            flush();
            inBold = bold;
            i += 4;
        } else {
            current += text[i++];
        }
    }
    flush();
    return runs;
}

std::string Label::PlainText() const {
    return richText ? kf::PlainText(text) : text;
}

void Label::Configure(const ComponentSettings& s) {
    SetText(s.String("text", text));
    color = s.ColorValue("color", color);
    fontSize = s.Float("fontSize", fontSize);
    wrap = s.Bool("wrap", wrap);
    bold = s.Bool("bold", bold);
    shrinkToFit = s.Bool("shrinkToFit", shrinkToFit);
    richText = s.Bool("richText", richText);
    std::string a = s.String("align", "center");
    if (a == "left")
        align = Align::Left;
    else if (a == "right")
        align = Align::Right;
    else if (a == "center")
        align = Align::Center;
    else
        s.Fail("align must be left, center or right");
    std::string v = s.String("verticalAlign", "middle");
    if (v == "top")
        verticalAlign = VAlign::Top;
    else if (v == "bottom")
        verticalAlign = VAlign::Bottom;
    else if (v == "middle")
        verticalAlign = VAlign::Middle;
    else
        s.Fail("verticalAlign must be top, middle or bottom");
}

void Label::Draw(DrawContext& ctx) const {
    if (color.a <= 0.0f || text.empty()) return;
    DrawItem& item = ctx.Text(ctx.ObjectRect(), text, fontSize, color);
    item.bold = bold;
    item.align = align;
    item.verticalAlign = verticalAlign;
    item.wrap = wrap;
    item.shrinkToFit = shrinkToFit;
    item.markup = richText;
}

void Label::Summarize(WidgetSummary& out) const {
    out.text = text;
    out.textColor = color;
}

void Label::Describe(Value& out) const {
    out.Set("text", text);
    out.Set("color", ui::ColorValue(color));
    out.Set("fontSize", fontSize);
}

}  // namespace kf
