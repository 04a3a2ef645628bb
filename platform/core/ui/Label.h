#pragma once
// A text label. The text may hold <b>…</b> for bold runs unless `richText` is off (text from a
// server or a player, shown exactly as it is); it is drawn inside the object's rect.
// Text does not stop the pointer: a caption over a button or the field lets taps through.

#include <string>
#include <vector>

#include "platform/core/DrawList.h"
#include "platform/core/Math.h"
#include "platform/core/Widget.h"

namespace kf {

class Label : public Widget {
  public:
    using Align = TextAlign;
    using VAlign = TextVAlign;

    Color color{1, 1, 1, 1};
    float fontSize = 36.0f;
    Align align = Align::Center;
    VAlign verticalAlign = VAlign::Middle;
    bool wrap = true;
    bool bold = false;
    // Draws smaller rather than past the rect's width (two-kana blocks, long meanings).
    bool shrinkToFit = false;
    bool richText = true;
    // With `wrap` and `shrinkToFit`: the text is drawn at the largest size up to `fontSize` at which
    // it takes at most this many lines and fits the rect's height (a long word on the kanji panel).
    int maxLines = 0;
    // Shrinking to the width keeps at least this share of the height; the glyphs narrow instead.
    float minShrink = 0.0f;
    // With larger text asked for, the label lays its text out in a rect of this size (own units,
    // before scale, centred on its own rect) instead: a kana may take most of its block, a meaning
    // its whole bank item. The room's size already keeps the margin to what the text stands on,
    // so a grown text may fill it. Zero (the default) keeps the label's own rect.
    Vec2 largeTextRoom{0.0f, 0.0f};

    // The size the text is drawn at in a rect of `width` x `height` (own units, scale included),
    // given how wide it is on one line at `fontSize` times `scale`.
    float FittedFontSize(float width, float height, float oneLineWidth, float scale) const;
    // The same, starting from `largest` rather than `fontSize` (`oneLineWidth` measured at `largest`).
    float FittedFontSize(float width, float height, float oneLineWidth, float scale, float largest) const;
    // With larger text asked for: the size, up to `largest`, at which the text still fits a rect of
    // `width` x `height` on one line, or wrapped; `fontSize` when no larger size does. `lineWidth`
    // is the text's width on one line at `largest`. Own units, scale included.
    float LargerFontSize(float width, float height, float lineWidth, float scale, float largest) const;
    // With larger text asked for, in the label's `largeTextRoom` of `width` x `height`: the largest
    // size, from `largest` down to `smallest`, at which the text fits the room on one line (its
    // glyphs 1.2 em high) or wrapped onto at most `maxLines` lines (1.45 em each, as the window
    // lays them out, so it draws them unshrunk); `smallest` when none larger does. A label that
    // shrinks without wrapping may also take a line too wide, squeezed to the width with its
    // glyphs keeping at least `narrowest` of their shape (1: not narrowed). `lineWidth` is the
    // text's width on one line at `largest`. Own units, scale included.
    float RoomFontSize(float width, float height, float lineWidth, float scale, float largest, float smallest,
                       float narrowest = 1.0f) const;
    // The least share of their width a grown text's glyphs keep when squeezed into their room.
    static constexpr float MOST_NARROWING = 0.85f;

    const std::string& Text() const { return text; }
    void SetText(std::string value);
    // Bumps whenever text, size or colour change, so drawing can cache its texture.
    std::uint64_t Revision() const { return revision; }
    void SetColor(Color value);
    void SetFontSize(float value);

    struct Run {
        std::string text;
        bool bold;
    };
    // The text split into plain and bold runs, tags removed.
    std::vector<Run> Runs() const;
    std::string PlainText() const;

    void Configure(const ComponentSettings& settings) override;
    void Describe(JsonWriter& out) const override;
    void Draw(DrawContext& ctx) const override;
    void Summarize(WidgetSummary& out) const override;

  private:
    // The step-down LargerFontSize and RoomFontSize share: the first size from `largest` down,
    // above `smallest`, at which the text fits `width` x `height` less `clear` em on every side,
    // on one line or wrapped onto at most `most` lines, or (with `squeeze`) on one line squeezed
    // as RoomFontSize allows; `smallest` when none does.
    float StepDownFontSize(float width, float height, float lineWidth, float scale, float largest,
                           float smallest, float clear, float most, bool squeeze, float narrowest) const;
    // Gives a text item the label's look: weight, alignment, wrapping and shrinking.
    void Finish(DrawItem& item) const;

    std::string text;
    std::uint64_t revision = 1;
};

}  // namespace kf
