#include "platform/core/ui/Label.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/JsonWriter.h"
#include "platform/core/ScreenData.h"
#include "platform/core/Utf8.h"
#include "platform/core/ui/WidgetValues.h"

namespace kf {

void Label::SetText(std::string value) {
    if (!Utf8::IsValid(value)) value = Utf8::Sanitize(value);
    if (value == text) return;
    text = std::move(value);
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
    maxLines = s.Int("maxLines", maxLines);
    if (maxLines < 0) s.Fail("maxLines must be 0 (no limit) or more");
    minShrink = s.Float("minShrink", minShrink);
    largeTextRoom = s.Vec2Value("largeTextRoom", largeTextRoom);
    if (largeTextRoom.x < 0.0f || largeTextRoom.y < 0.0f) s.Fail("largeTextRoom must not be negative");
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

float Label::FittedFontSize(float width, float height, float oneLineWidth, float scale) const {
    return FittedFontSize(width, height, oneLineWidth, scale, fontSize);
}

float Label::FittedFontSize(float width, float height, float oneLineWidth, float scale, float largest) const {
    if (!(shrinkToFit && wrap && maxLines > 0) || !(oneLineWidth > 0.0f) || !(width > 0.0f)) return largest;
    // Lines break between whole kana or words, so each wrapped line may leave up to about one em
    // unused; the lines are counted with that slack, and a line is about 1.45 em high.
    constexpr float LINE_HEIGHT = 1.45f;
    constexpr float STEP = 0.95f;
    float size = largest;
    for (int i = 0; i < 60; ++i, size *= STEP) {
        float em = size * scale;
        float lineWidth = oneLineWidth * size / largest;
        int lines = 1;
        if (lineWidth > width) {
            float usable = width - em;
            if (usable <= 0.0f) continue;
            lines = static_cast<int>(std::ceil(lineWidth / usable));
        }
        if (lines <= maxLines && static_cast<float>(lines) * LINE_HEIGHT * em <= height) return size;
    }
    return size;
}

float Label::StepDownFontSize(float width, float height, float lineWidth, float scale, float largest,
                              float smallest, float clear, float most, bool squeeze, float narrowest) const {
    // Widths are measured once, at the largest size, and taken as growing with the size; a little
    // room is kept for the rounding of glyph sizes. A line of glyphs is about 1.2 em high, lines
    // of wrapped text 1.45 em apart; each wrapped line may leave about an em unused.
    constexpr float ROOM = 1.03f;
    constexpr float STEP = 0.96f;
    for (float size = largest; size > smallest; size *= STEP) {
        float em = size * scale;
        float line = lineWidth * size / largest * ROOM;
        float innerW = width - 2.0f * clear * em;
        float innerH = height - 2.0f * clear * em;
        if (line <= innerW) {
            if (1.2f * em <= innerH) return size;
            continue;
        }
        if (squeeze) {
            // A line too wide is squeezed to the width, keeping at least `minShrink` of its
            // height: the glyphs narrow by the rest, here no further than `narrowest` allows.
            float share = innerW / line;
            float kept = std::max(share, minShrink);
            if (share / kept >= narrowest && 1.2f * em * kept <= innerH) return size;
            continue;
        }
        if (most < 2.0f || innerW - em <= 0.0f) continue;
        float lines = std::ceil(line / (innerW - em));
        if (lines <= most && lines * 1.45f * em <= innerH) return size;
    }
    return smallest;
}

float Label::LargerFontSize(float width, float height, float lineWidth, float scale, float largest) const {
    if (!(lineWidth > 0.0f) || !(largest > fontSize)) return fontSize;
    // A grown text keeps 0.3 em clear of its rect's edges all round (a kana on its block, a
    // meaning on its bank item), so it never touches what it stands on; wrapped, it takes as many
    // lines as it needs.
    constexpr float CLEAR = 0.3f;
    const float most = wrap ? std::numeric_limits<float>::infinity() : 1.0f;
    return StepDownFontSize(width, height, lineWidth, scale, largest, fontSize, CLEAR, most, false, 1.0f);
}

float Label::RoomFontSize(float width, float height, float lineWidth, float scale, float largest,
                          float smallest, float narrowest) const {
    if (!(lineWidth > 0.0f) || !(width > 0.0f)) return smallest;
    // The room already keeps the margin: the text may fill it, on at most `maxLines` lines.
    const int most = !wrap ? 1 : maxLines > 0 ? maxLines : 1000;
    const bool squeeze = !wrap && shrinkToFit && minShrink > 0.0f;
    return StepDownFontSize(width, height, lineWidth, scale, largest, smallest, 0.0f,
                            static_cast<float>(most), squeeze, narrowest);
}

void Label::Draw(DrawContext& ctx) const {
    if (color.a <= 0.0f || text.empty()) return;
    float size = fontSize;
    const Rect& r = ctx.ObjectRect();
    bool fitsLines = shrinkToFit && wrap && maxLines > 0;
    if (ctx.TextScale() > 1.0f && largeTextRoom.x > 0.0f && largeTextRoom.y > 0.0f) {
        Rect room{0.0f, 0.0f, largeTextRoom.x * ctx.Scale(), largeTextRoom.y * ctx.Scale()};
        room.x = r.x + (r.w - room.w) * 0.5f;
        room.y = r.y + (r.h - room.h) * 0.5f;
        float largest = fontSize * ctx.TextScale();
        // Never smaller than the label draws without larger text, in its own rect.
        float madeWidth = ctx.TextWidth(text, fontSize, bold, richText);
        float made = fitsLines ? FittedFontSize(r.w, r.h, madeWidth, ctx.Scale()) : fontSize;
        // A grown line squeezed to its room may narrow its glyphs as far as they narrow as made,
        // or to MOST_NARROWING of their shape if that is further: a kana pair on a block grows
        // taller, a little narrower.
        float narrowest = 1.0f;
        if (madeWidth > r.w && minShrink > 0.0f) {
            float share = r.w / madeWidth;
            narrowest = share / std::max(share, minShrink);
        }
        narrowest = std::min(narrowest, MOST_NARROWING);
        size = RoomFontSize(room.w, room.h, ctx.TextWidth(text, largest, bold, richText), ctx.Scale(),
                            largest, made, narrowest);
        DrawItem& item = ctx.Text(room, text, size, color);
        Finish(item);
        return;
    }
    if (ctx.TextScale() > 1.0f) {
        float largest = fontSize * ctx.TextScale();
        float lineWidth = ctx.TextWidth(text, largest, bold, richText);
        // A label that fits its lines itself starts from the larger size and steps down on its own,
        // but never below what it would draw at without larger text (the steps from the two
        // starting sizes fall differently).
        size = fitsLines ? std::max(FittedFontSize(r.w, r.h, lineWidth, ctx.Scale(), largest),
                                    FittedFontSize(r.w, r.h, ctx.TextWidth(text, fontSize, bold, richText),
                                                   ctx.Scale()))
                         : LargerFontSize(r.w, r.h, lineWidth, ctx.Scale(), largest);
    } else if (fitsLines) {
        size = FittedFontSize(r.w, r.h, ctx.TextWidth(text, fontSize, bold, richText), ctx.Scale());
    }
    DrawItem& item = ctx.Text(ctx.ObjectRect(), text, size, color);
    Finish(item);
}

void Label::Finish(DrawItem& item) const {
    item.bold = bold;
    item.align = align;
    item.verticalAlign = verticalAlign;
    item.wrap = wrap;
    item.shrinkToFit = shrinkToFit;
    item.markup = richText;
    item.minShrink = minShrink;
}

void Label::Summarize(WidgetSummary& out) const {
    out.text = text;
    out.textColor = color;
}

void Label::Describe(JsonWriter& out) const {
    out.Set("text", text);
    out.Set("color", ui::ColorItems(color));
    out.Set("fontSize", fontSize);
}

}  // namespace kf
