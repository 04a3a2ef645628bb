/*
 * Turns text into white textures and measures it, through SDL_ttf. A key's text becomes weighted
 * runs, the runs become atoms that Layout sets into lines, and each line's segments are split into
 * pieces of one font face and direction, which are measured or drawn one after another. Measuring
 * and drawing share this path, so their widths agree. OpenFonts must find a font before anything
 * else is asked, since face 0 is used without a check. The faces are shared and switched between
 * sizes and styles as needed, and EndFrame ages the cached textures.
 */
#include "platform/sdl/TextCache.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/core/Utf8.h"

namespace kf {
namespace {

// Sizes are clamped to these bounds when text is laid out, while the cache keys hold the size
// asked for.
constexpr int MIN_PIXEL_SIZE = 4;
constexpr int MAX_PIXEL_SIZE = 512;
constexpr int MAX_TEXTURE_SIDE = 4096;
// A text not drawn for this many frames gives its texture back.
constexpr std::uint64_t UNUSED_FRAMES = 180;

char32_t FirstCodePoint(const std::string& c) {
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(c[i]); };
    if (c.empty()) return 0;
    if (b(0) < 0x80) return b(0);
    // The lead byte gives its low bits and each following byte six more: C3 A9 gives 3 << 6 |
    // 0x29, which is 0xE9. A sequence too short for its lead byte ends as 0xFFFD.
    if ((b(0) & 0xE0) == 0xC0 && c.size() >= 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    if ((b(0) & 0xF0) == 0xE0 && c.size() >= 3)
        return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    if (c.size() >= 4)
        return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    return 0xFFFD;
}

// Japanese has no spaces: a line may break before and after any kana or kanji.
bool BreaksAnywhere(char32_t c) {
    // Hangul syllables and emoji lie outside these ranges, so Atoms gathers them into words as it
    // does Latin letters.
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           c >= 0x20000;
}

// Small kana, the long-vowel mark and closing punctuation never start a line: "しゃ" stays whole.
bool JoinsPrevious(char32_t c) {
    static const char32_t JOINERS[] = {U'ぁ', U'ぃ', U'ぅ', U'ぇ', U'ぉ', U'っ', U'ゃ', U'ゅ', U'ょ',
                                       U'ゎ', U'ゕ', U'ゖ', U'ァ', U'ィ', U'ゥ', U'ェ', U'ォ', U'ッ',
                                       U'ャ', U'ュ', U'ョ', U'ヮ', U'ヵ', U'ヶ', U'ー', U'、', U'。',
                                       U'」', U'』', U'）', U'！', U'？', U'・'};
    return std::find(std::begin(JOINERS), std::end(JOINERS), c) != std::end(JOINERS);
}

// Characters that belong to the one before them: combining marks (an accent, Hebrew points, the
// kana voicing marks), variation selectors, the zero-width joiner and emoji modifiers and tags.
bool Continues(char32_t c) {
    // The four Hebrew code points taken out of the range are punctuation, not marks, so they stand
    // as characters of their own.
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) ||
           (c >= 0x0591 && c <= 0x05C7 && c != 0x05BE && c != 0x05C0 && c != 0x05C3 && c != 0x05C6) ||
           (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || c == 0x0670 ||
           (c >= 0x06D6 && c <= 0x06ED) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xFE20 && c <= 0xFE2F) || c == 0x3099 || c == 0x309A || (c >= 0x1F3FB && c <= 0x1F3FF) ||
           (c >= 0xE0020 && c <= 0xE007F) || (c >= 0xE0100 && c <= 0xE01EF);
}

bool RightToLeft(char32_t c) {
    // Spaces and ASCII digits answer false, so Pieces starts a new piece at them inside Hebrew or
    // Arabic text.
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
           (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

// The script a fallback face shapes a run in: the shaper applies a face's mark placement for its
// script only.
const char* ScriptOf(char32_t c) {
    if (c >= 0x0590 && c <= 0x05FF) return "Hebr";
    if ((c >= 0x0600 && c <= 0x08FF) || (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF))
        return "Arab";
    return "Zyyy";
}

// Such text lies wholly in face 0 and runs left to right, so Width can measure it without
// splitting it into pieces.
bool Ascii(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The smallest unit Layout moves to a new line whole: a word, a kana or kanji with what joins it,
// one space, or a forced line break, whose text is empty.
struct Atom {
    std::string text;
    bool bold = false;
    bool space = false;
    bool newline = false;
};

// "ab しゃ" gives "ab", a space and "しゃ": the small kana joins the one before it. `inWord` starts
// afresh with each run, so a change of weight inside a word begins a new atom, and the line may
// break there.
std::vector<Atom> Atoms(const std::vector<Label::Run>& runs) {
    std::vector<Atom> atoms;
    for (const auto& run : runs) {
        bool inWord = false;
        bool joined = false;  // the last character was a zero-width joiner
        for (const std::string& c : Utf8::Characters(run.text)) {
            char32_t cp = FirstCodePoint(c);
            bool continues = Continues(cp) || joined;
            joined = cp == 0x200D;
            // This test comes first so that a mark stays with its base even across a change of
            // weight, taking the base's weight. At the start of the text or after a line break
            // there is no base, and the mark is handled like other characters.
            if (continues && !atoms.empty() && !atoms.back().newline) {
                atoms.back().text += c;
            } else if (cp == '\n') {
                atoms.push_back({"", run.bold, false, true});
                inWord = false;
            } else if (cp == ' ' || cp == '\t') {
                atoms.push_back({" ", run.bold, true, false});
                inWord = false;
            } else if (cp == '\r') {
                // Dropped, so "\r\n" makes one line break.
                continue;
            } else if (JoinsPrevious(cp) && !atoms.empty() && !atoms.back().space && !atoms.back().newline &&
                       atoms.back().bold == run.bold) {
                atoms.back().text += c;
            } else if (BreaksAnywhere(cp)) {
                atoms.push_back({c, run.bold, false, false});
                inWord = false;
            } else if (inWord) {
                atoms.back().text += c;
            } else {
                atoms.push_back({c, run.bold, false, false});
                inWord = true;
            }
        }
    }
    return atoms;
}

// Glyphs are white (an emoji keeps its colours); where two overlap the stronger coverage wins.
void BlitCoverage(SDL_Surface* src, SDL_Surface* dst, int x, int y) {
    SDL_LockSurface(src);
    SDL_LockSurface(dst);
    for (int sy = 0; sy < src->h; ++sy) {
        int dy = y + sy;
        if (dy < 0 || dy >= dst->h) continue;
        auto* s = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + sy * src->pitch);
        auto* d = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + dy * dst->pitch);
        for (int sx = 0; sx < src->w; ++sx) {
            int dx = x + sx;
            if (dx < 0 || dx >= dst->w) continue;
            // Both surfaces must be ARGB8888, where the top byte is alpha. A pixel is replaced
            // whole, not blended: alpha 200 replaces 80, while 80 leaves 200 alone. The empty
            // corner of one glyph's box therefore cannot wipe out its neighbour.
            if ((s[sx] >> 24) > (d[dx] >> 24)) d[dx] = s[sx];
        }
    }
    SDL_UnlockSurface(dst);
    SDL_UnlockSurface(src);
}

}  // namespace

TextCache::TextCache(SDL_Renderer* r) : renderer(r) {}

// Has to run while the renderer exists and before TTF_Quit, as the textures belong to the one and
// the fonts to the other.
TextCache::~TextCache() {
    for (auto& [key, text] : texts)
        if (text.texture) SDL_DestroyTexture(text.texture);
    for (Face& face : faces)
        if (face.font) TTF_CloseFont(face.font);
}

bool TextCache::OpenFonts(std::string& error) {
    auto found = FontLocator::Find("ja", false);
    if (!found) {
        error = "no installed font covers Japanese (install fonts-noto-cjk)";
        return false;
    }
    faces.clear();
    faces.push_back({*found});
    // Opening face 0 here, at a size that any later call can change, reports an unusable file at
    // once instead of at the first text.
    if (!Font(0, false, 24)) {
        error = "cannot open font " + found->file + ": " + TTF_GetError();
        return false;
    }
    return true;
}

int TextCache::OpenFaces() const {
    int n = 0;
    for (const Face& face : faces)
        n += face.font ? 1 : 0;
    return n;
}

// A face has one TTF_Font whatever the size, so the pointer has the wanted size and style only
// until the next call for the same face. Callers ask again just before use. Null means the face
// cannot be opened or set to that size.
TTF_Font* TextCache::Font(int index, bool bold, int pixelSize) {
    Face& face = faces[static_cast<std::size_t>(index)];
    if (!face.font) {
        // A face that failed once is not tried again, so the log gets one line for it.
        if (face.failed) return nullptr;
        face.font = TTF_OpenFontIndex(face.file.file.c_str(), pixelSize, face.file.index);
        if (!face.font) {
            face.failed = true;
            Log::Info("Font not opened: " + face.file.file + ": " + TTF_GetError());
            return nullptr;
        }
        TTF_SetFontHinting(face.font, TTF_HINTING_LIGHT);
        face.pixelSize = pixelSize;
        face.style = TTF_STYLE_NORMAL;
    }
    // One object per face, switched between sizes: a face costs megabytes, a switch microseconds.
    if (face.pixelSize != pixelSize) {
        // On failure `pixelSize` keeps the old value, so the next call tries the switch again.
        if (TTF_SetFontSize(face.font, pixelSize) != 0) return nullptr;
        face.pixelSize = pixelSize;
    }
    int style = bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL;
    if (face.style != style) {
        TTF_SetFontStyle(face.font, style);
        face.style = style;
    }
    return face.font;
}

int TextCache::FaceFor(char32_t c) {
    if (c < 0x80 || faces.size() == 0) return 0;
    if (faces[0].font && TTF_GlyphIsProvided32(faces[0].font, c)) return 0;
    if (auto it = faceFor.find(c); it != faceFor.end()) return it->second;
    int chosen = 0;
    // `chosen` at 0 doubles as "none yet", which is why the search starts at 1. Faces located but
    // not opened yet cannot be asked for glyphs; the loop below finds those by file and index.
    for (std::size_t i = 1; i < faces.size() && !chosen; ++i)
        if (faces[i].font && TTF_GlyphIsProvided32(faces[i].font, c)) chosen = static_cast<int>(i);
    if (!chosen) {
        if (auto found = FontLocator::FindFor(c)) {
            for (std::size_t i = 0; i < faces.size() && !chosen; ++i)
                if (faces[i].file.file == found->file && faces[i].file.index == found->index)
                    chosen = static_cast<int>(i);
            if (!chosen && found->file != faces[0].file.file) {
                // The new face is only listed here; Font opens it at its first use. The vector may
                // move its elements, so no Face reference may be held across a call to FaceFor.
                faces.push_back({*found});
                chosen = static_cast<int>(faces.size() - 1);
            }
        }
    }
    // Stored also when it is 0, so a character that no font covers is searched for only once.
    faceFor[c] = chosen;
    return chosen;
}

// Splits text wherever the face or the direction changes: "abאב" gives two pieces even when one
// face has all four letters. The pieces stay in the order of the text.
void TextCache::Pieces(const std::string& text, std::vector<Piece>& out) {
    out.clear();
    bool joined = false;
    for (const std::string& c : Utf8::Characters(text)) {
        char32_t cp = FirstCodePoint(c);
        bool continues = (Continues(cp) || joined) && !out.empty();
        joined = cp == 0x200D;
        if (continues) {
            out.back().text += c;  // a mark is shaped with its base, in the base's face
            continue;
        }
        int face = FaceFor(cp);
        bool rtl = RightToLeft(cp);
        if (!out.empty() && out.back().face == face && out.back().rightToLeft == rtl)
            out.back().text += c;
        else
            out.push_back({c, face, rtl});
    }
}

void TextCache::Shape(TTF_Font* font, const Piece& piece) {
    // The font object keeps the direction of the piece it handled last, so it is set for each
    // piece anew.
    TTF_SetFontDirection(font, piece.rightToLeft ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
    if (piece.face != 0) TTF_SetFontScriptName(font, ScriptOf(FirstCodePoint(piece.text)));
}

float TextCache::Shrink(int face, bool bold, int pixelSize) {
    if (face == 0) return 1.0f;
    TTF_Font* own = Font(0, bold, pixelSize);
    TTF_Font* other = Font(face, false, pixelSize);
    if (!own || !other) return 1.0f;
    int line = TTF_FontHeight(own);
    int drawn = TTF_FontHeight(other);
    // With an own line height of 30 the limit is 36: a face 37 high is scaled by 0.85 * 30 / 37,
    // about 0.69, and so drawn 25.5 high. Any shrunk face comes out below 0.71, so the callers'
    // comparison with exactly 1.0 tells the two cases apart.
    return drawn > line * 6 / 5 && drawn > 0 ? 0.85f * static_cast<float>(line) / static_cast<float>(drawn)
                                             : 1.0f;
}

int TextCache::PieceWidth(const Piece& piece, bool bold, int pixelSize) {
    // Shrink sets a fallback face to its regular style, so it has to run before the Font call that
    // may make it bold.
    float shrink = Shrink(piece.face, bold, pixelSize);
    // A fallback face drawn shrunk (a fixed-size emoji) is not emboldened.
    TTF_Font* font = Font(piece.face, bold && shrink == 1.0f, pixelSize);
    if (!font) return 0;
    Shape(font, piece);
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(font, piece.text.c_str(), &w, &h) != 0) return 0;
    return shrink == 1.0f ? w : static_cast<int>(std::lround(static_cast<float>(w) * shrink));
}

int TextCache::Width(const std::string& text, bool bold, int pixelSize) {
    if (text.empty()) return 0;
    if (Ascii(text)) {
        int w = 0;
        int h = 0;
        TTF_Font* font = Font(0, bold, pixelSize);
        if (!font || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0;
        return w;
    }
    std::vector<Piece> parts;
    Pieces(text, parts);
    int w = 0;
    for (const Piece& piece : parts)
        w += PieceWidth(piece, bold, pixelSize);
    return w;
}

std::vector<TextCache::Run> TextCache::Runs(const std::string& text) {
    std::vector<Piece> parts;
    Pieces(text, parts);
    std::vector<Run> out;
    for (const Piece& piece : parts) {
        Run run{piece.text, faces[static_cast<std::size_t>(piece.face)].file.file, true};
        TTF_Font* font = Font(piece.face, false, 24);
        bool joined = false;
        for (const std::string& c : Utf8::Characters(piece.text)) {
            char32_t cp = FirstCodePoint(c);
            // Marks and characters after a joiner are not looked up; only a base character without
            // a glyph clears `provided`.
            bool base = !Continues(cp) && !joined;
            joined = cp == 0x200D;
            if (base && (!font || !TTF_GlyphIsProvided32(font, cp))) run.provided = false;
        }
        out.push_back(std::move(run));
    }
    return out;
}

std::vector<std::vector<TextCache::Segment>> TextCache::Layout(const std::vector<Label::Run>& runs,
                                                               int pixelSize, int wrapWidth) {
    // There is one line from the start, so back() is valid and empty text still yields one empty
    // line.
    std::vector<std::vector<Atom>> lines(1);
    int lineWidth = 0;
    auto newLine = [&] {
        // Spaces at a line's end are taken off, or they would shift centred and right-aligned
        // lines.
        while (!lines.back().empty() && lines.back().back().space)
            lines.back().pop_back();
        lines.emplace_back();
        lineWidth = 0;
    };
    auto place = [&](const Atom& atom, int width) {
        if (atom.space && lines.back().empty() && lines.size() > 1) return;  // no space at a wrapped start
        lines.back().push_back(atom);
        lineWidth += width;
    };
    for (const Atom& atom : Atoms(runs)) {
        if (atom.newline) {
            newLine();
            continue;
        }
        int width = Width(atom.text, atom.bold, pixelSize);
        // A space never starts a new line itself. With a wrap width of 100, a word of 60, a space
        // of 10 and a word of 50 make 120, so the second word moves down and the space is dropped.
        // An atom wider than the whole line stays put when the line is empty, so no blank line
        // appears before it.
        if (wrapWidth > 0 && !atom.space && lineWidth + width > wrapWidth && !lines.back().empty()) newLine();
        bool latinWord = !BreaksAnywhere(FirstCodePoint(atom.text));
        if (wrapWidth > 0 && !atom.space && latinWord && width > wrapWidth) {
            // A word longer than the line is cut between its letters (a mark stays with its
            // letter); a kana unit never is.
            std::vector<std::string> letters;
            for (const std::string& c : Utf8::Characters(atom.text)) {
                if (!letters.empty() && Continues(FirstCodePoint(c)))
                    letters.back() += c;
                else
                    letters.push_back(c);
            }
            for (const std::string& c : letters) {
                int cw = Width(c, atom.bold, pixelSize);
                if (lineWidth + cw > wrapWidth && !lines.back().empty()) newLine();
                place({c, atom.bold, false, false}, cw);
            }
            continue;
        }
        place(atom, width);
    }
    while (!lines.back().empty() && lines.back().back().space)
        lines.back().pop_back();

    // Neighbouring atoms of one weight are drawn together, so kerning between them holds.
    std::vector<std::vector<Segment>> out;
    for (const auto& line : lines) {
        std::vector<Segment> segments;
        for (const Atom& atom : line) {
            if (!segments.empty() && segments.back().bold == atom.bold)
                segments.back().text += atom.text;
            else
                segments.push_back({atom.text, atom.bold});
        }
        out.push_back(std::move(segments));
    }
    return out;
}

namespace {

std::vector<Label::Run> RunsOf(const TextCache::Key& key) {
    std::vector<Label::Run> runs;
    if (key.markup) {
        Label parser;
        parser.bold = key.bold;
        parser.SetText(key.text);
        runs = parser.Runs();
    } else {
        runs.push_back({key.text, key.bold});
    }
    return runs;
}

// A glyph surface in the canvas's format, shrunk when its face is drawn shrunk.
SDL_Surface* Prepared(SDL_Surface* glyphs, float shrink) {
    // May return `glyphs` itself, so the caller frees the result only when it differs and always
    // frees `glyphs`. A surface made in between is freed here. Null means the conversion or the
    // scaling failed.
    SDL_Surface* argb = glyphs->format->format == SDL_PIXELFORMAT_ARGB8888
                            ? glyphs
                            : SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb || shrink == 1.0f) return argb;
    int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(argb->w) * shrink)));
    int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(argb->h) * shrink)));
    SDL_Surface* small = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (small && SDL_SoftStretchLinear(argb, nullptr, small, nullptr) != 0) {
        SDL_FreeSurface(small);
        small = nullptr;
    }
    if (argb != glyphs) SDL_FreeSurface(argb);
    return small;
}

}  // namespace

int TextCache::Measure(const Key& key) {
    // Wrap width and alignment are left out, since the width is measured unwrapped. Bold plain
    // "Hi" at 24 becomes "24pb|Hi"; the text comes last, so nothing in it can be mistaken for
    // another field.
    std::string id;
    id.reserve(key.text.size() + 16);
    id += std::to_string(key.pixelSize);
    id += key.markup ? 'm' : 'p';
    id += key.bold ? 'b' : 'r';
    id += '|';
    id += key.text;
    if (auto it = widths.find(id); it != widths.end()) return it->second;
    int px = std::clamp(key.pixelSize, MIN_PIXEL_SIZE, MAX_PIXEL_SIZE);
    int width = 0;
    for (const auto& line : Layout(RunsOf(key), px, 0)) {
        int w = 0;
        for (const auto& s : line)
            w += Width(s.text, s.bold, px);
        width = std::max(width, w);
    }
    width = std::min(width, MAX_TEXTURE_SIDE);
    // The widths hold no resources, so emptying the whole map costs only measuring again.
    if (widths.size() >= 4096) widths.clear();
    widths.emplace(std::move(id), width);
    return width;
}

TextCache::Text TextCache::Rasterise(const Key& key) {
    ++rasterCount;
    Text result;
    int px = std::clamp(key.pixelSize, MIN_PIXEL_SIZE, MAX_PIXEL_SIZE);
    auto lines = Layout(RunsOf(key), px, key.wrapWidth);
    TTF_Font* plain = Font(0, false, px);
    if (!plain) return result;
    int lineSkip = std::max(TTF_FontLineSkip(plain), TTF_FontHeight(plain));
    // Read before the bold font is asked for: `plain` and `heavy` are the same object, and the
    // next call changes its style.
    int regularAscent = TTF_FontAscent(plain);
    TTF_Font* heavy = Font(0, true, px);
    int boldAscent = heavy ? TTF_FontAscent(heavy) : regularAscent;
    int ascent = std::max(regularAscent, boldAscent);
    // A line step of 30 allows 136 lines, 4080 pixels high; lines past that are not drawn.
    int maxLines = std::max(1, MAX_TEXTURE_SIDE / std::max(1, lineSkip));
    if (static_cast<int>(lines.size()) > maxLines) lines.resize(static_cast<std::size_t>(maxLines));

    std::vector<int> lineWidths;
    int width = 0;
    for (const auto& line : lines) {
        int w = 0;
        for (const auto& s : line)
            w += Width(s.text, s.bold, px);
        lineWidths.push_back(w);
        width = std::max(width, w);
    }
    width = std::min(width, MAX_TEXTURE_SIDE);
    int height = lineSkip * static_cast<int>(lines.size());
    if (width <= 0 || height <= 0) return result;

    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!canvas) return result;
    SDL_FillRect(canvas, nullptr, 0);
    const SDL_Color white{255, 255, 255, 255};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int x = 0;
        // For a line wider than the capped texture, x turns negative here and for right alignment,
        // and BlitCoverage cuts off what falls outside.
        if (key.align == TextAlign::Center) x = (width - lineWidths[i]) / 2;
        if (key.align == TextAlign::Right) x = width - lineWidths[i];
        int y = static_cast<int>(i) * lineSkip;
        for (const auto& s : lines[i]) {
            Pieces(s.text, pieces);
            for (const Piece& piece : pieces) {
                float shrink = Shrink(piece.face, s.bold, px);
                TTF_Font* font = Font(piece.face, s.bold && shrink == 1.0f, px);
                if (!font) continue;
                Shape(font, piece);
                // Surfaces are set by their baselines: if the line's ascent is 22 and this face's,
                // after shrinking, is 17, the piece goes 5 pixels lower.
                int fontAscent =
                    static_cast<int>(std::lround(static_cast<float>(TTF_FontAscent(font)) * shrink));
                if (SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, piece.text.c_str(), white)) {
                    SDL_Surface* ready = Prepared(glyphs, shrink);
                    if (ready) BlitCoverage(ready, canvas, x, y + ascent - fontAscent);
                    if (ready && ready != glyphs) SDL_FreeSurface(ready);
                    SDL_FreeSurface(glyphs);
                }
                // Moves on by the measured width, not the surface's, so the pieces add up to the
                // line width that the alignment was worked out from.
                x += PieceWidth(piece, s.bold, px);
            }
        }
    }
    result.texture = SDL_CreateTextureFromSurface(renderer, canvas);
    SDL_FreeSurface(canvas);
    if (!result.texture) {
        Log::Info(std::string("Text texture not made: ") + SDL_GetError());
        return result;
    }
    SDL_SetTextureBlendMode(result.texture, SDL_BLENDMODE_BLEND);
    result.width = width;
    result.height = height;
    return result;
}

const TextCache::Text& TextCache::Get(const Key& key) {
    std::string id;
    id.reserve(key.text.size() + 32);
    id += std::to_string(key.pixelSize);
    id += '|';
    id += std::to_string(key.wrapWidth);
    id += '|';
    id += static_cast<char>('0' + static_cast<int>(key.align));
    id += key.markup ? 'm' : 'p';
    id += key.bold ? 'b' : 'r';
    id += '|';
    id += key.text;
    auto it = texts.find(id);
    if (it == texts.end()) {
        // A text that cannot be drawn is cached too, with no texture and zero size, so it is not
        // tried again on each frame.
        Text made = Rasterise(key);
        textureBytes += static_cast<std::size_t>(made.width) * static_cast<std::size_t>(made.height) * 4;
        it = texts.emplace(std::move(id), made).first;
        // Must be set before the budget is checked: an entry dated earlier than this frame could
        // be dropped at once.
        it->second.lastUsed = frame;
        KeepWithinBudget();  // never drops what this frame drew, so `it` stays valid
    }
    it->second.lastUsed = frame;
    return it->second;
}

void TextCache::Drop(std::unordered_map<std::string, Text>::iterator it) {
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    // Takes off exactly what Get added for this text, or the budget would drift. The iterator is
    // dead after the erase, so a caller that goes on must have taken the next one already.
    textureBytes -=
        static_cast<std::size_t>(it->second.width) * static_cast<std::size_t>(it->second.height) * 4;
    texts.erase(it);
    dropped = true;
}

void TextCache::KeepWithinBudget() {
    // The least recently drawn texts go first; what this frame drew stays.
    while (textureBytes > MAX_TEXTURE_BYTES) {
        auto oldest = texts.end();
        for (auto it = texts.begin(); it != texts.end(); ++it)
            if (it->second.lastUsed < frame &&
                (oldest == texts.end() || it->second.lastUsed < oldest->second.lastUsed))
                oldest = it;
        // All that is left was drawn in this frame, so the total may stay above the budget for
        // now.
        if (oldest == texts.end()) return;
        Drop(oldest);
    }
}

void TextCache::EndFrame() {
    // From here on the texts just drawn count as older than the current frame, so KeepWithinBudget
    // may drop them, and references from Get should not be kept past this call.
    ++frame;
    if (frame % 60 == 0) {
        for (auto it = texts.begin(); it != texts.end();) {
            auto next = std::next(it);
            // As this runs on every 60th frame, a text goes 181 to 240 frames after it was last
            // drawn.
            if (frame - it->second.lastUsed > UNUSED_FRAMES) Drop(it);
            it = next;
        }
    }
    // Also set when Get went over the budget during the frame, so the trim runs at most once a
    // frame, and only when something was dropped.
    if (dropped) {
        // The pixels of dropped textures and their rasters go back to the system, not only to
        // the heap's free lists: a burst of new text leaves no lasting high-water mark.
        malloc_trim(0);
        dropped = false;
    }
}

}  // namespace kf
