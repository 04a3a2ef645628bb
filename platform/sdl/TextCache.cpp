/*
 * Turns a label's text into one white texture and keeps it under a string key. Get looks the key
 * up; on a miss Rasterise splits the text into runs, Layout breaks them into lines of same-weight
 * segments, and SDL_ttf draws each segment onto one shared canvas. The font handles are shared
 * state: Font switches them between sizes and styles, so a handle has the wanted size and style
 * just until the next Font call. OpenFonts has to succeed before the first Get, and EndFrame
 * advances the frame count by which old entries are dropped.
 */
#include "platform/sdl/TextCache.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/core/Utf8.h"

namespace kf {
namespace {

constexpr int MIN_PIXEL_SIZE = 4;
constexpr int MAX_PIXEL_SIZE = 512;
constexpr int MAX_TEXTURE_SIDE = 4096;
// A text not drawn for this many frames gives its texture back.
constexpr std::uint64_t UNUSED_FRAMES = 180;

// Decodes one UTF-8 character by hand. "あ" is E3 81 82, so the three-byte case gives (3 << 12) |
// (1 << 6) | 2 = 0x3042. Empty text gives 0, and a lead byte with too few bytes after it gives
// U+FFFD.
char32_t FirstCodePoint(const std::string& c) {
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(c[i]); };
    if (c.empty()) return 0;
    if (b(0) < 0x80) return b(0);
    if ((b(0) & 0xE0) == 0xC0 && c.size() >= 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    if ((b(0) & 0xF0) == 0xE0 && c.size() >= 3)
        return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    if (c.size() >= 4)
        return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    return 0xFFFD;
}

// Japanese has no spaces: a line may break before and after any kana or kanji.
bool BreaksAnywhere(char32_t c) {
    // The ranges run from the CJK radicals through kana to the main kanji, then compatibility
    // kanji, full-width and half-width forms, and the kanji beyond the 16-bit range.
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

// The smallest piece Layout moves as a whole: a word, a kana with its joiners, one space, or a
// line break. A break carries no text.
struct Atom {
    std::string text;
    bool bold = false;
    bool space = false;
    bool newline = false;
};

std::vector<Atom> Atoms(const std::vector<Label::Run>& runs) {
    std::vector<Atom> atoms;
    for (const auto& run : runs) {
        // Reset for each run, so a word whose weight changes halfway becomes two atoms, each
        // measured and drawn in its own weight.
        bool inWord = false;
        for (const std::string& c : Utf8::Characters(run.text)) {
            char32_t cp = FirstCodePoint(c);
            if (cp == '\n') {
                atoms.push_back({"", run.bold, false, true});
                inWord = false;
            } else if (cp == ' ' || cp == '\t') {
                atoms.push_back({" ", run.bold, true, false});
                inWord = false;
            } else if (cp == '\r') {
                // Dropped without ending the word, so "\r\n" gives one break, from the '\n' alone.
                continue;
            } else if (JoinsPrevious(cp) && !atoms.empty() && !atoms.back().space && !atoms.back().newline &&
                       atoms.back().bold == run.bold) {
                // inWord keeps its value here, so "OK！" stays one atom. A joiner after a space, a
                // break or a change of weight does not get here and starts an atom of its own
                // below.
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

// Glyphs are white; where two overlap the stronger coverage wins.
void BlitCoverage(SDL_Surface* src, SDL_Surface* dst, int x, int y) {
    // Both surfaces must be 32-bit ARGB8888, since the coverage is read from the top byte. Rows
    // are found through the pitch in bytes, which can be more than the width times four.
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
            Uint32 a = s[sx] >> 24;
            // The colour bits are written as full white and just the alpha varies, which lets the
            // texture be tinted later. Coverage 0x80 over 0x40 leaves 0x80FFFFFF; 0x40 over 0x80
            // changes nothing.
            if (a > (d[dx] >> 24)) d[dx] = (a << 24) | 0x00FFFFFFu;
        }
    }
    SDL_UnlockSurface(dst);
    SDL_UnlockSurface(src);
}

}  // namespace

TextCache::TextCache(SDL_Renderer* r) : renderer(r) {}

// Has to run while the renderer and SDL_ttf are still up: destroying the renderer frees its
// textures, and a font cannot be closed after TTF_Quit.
TextCache::~TextCache() {
    for (auto& [key, text] : texts)
        if (text.texture) SDL_DestroyTexture(text.texture);
    if (regularFont) TTF_CloseFont(regularFont);
    if (boldFont) TTF_CloseFont(boldFont);
}

bool TextCache::OpenFonts(std::string& error) {
    auto found = FontLocator::Find("ja", false);
    if (!found) {
        error = "no installed font covers Japanese (install fonts-noto-cjk)";
        return false;
    }
    regular = *found;
    auto bold = FontLocator::Find("ja", true);
    // Bold counts as a face of its own when it lies in a different file. Otherwise Font uses the
    // regular face for both weights and sets the bold style on it.
    boldIsOwnFace = bold && bold->file != regular.file;
    boldFace = boldIsOwnFace ? *bold : regular;
    // A trial opening, so a font file that cannot be read is reported here. The handle stays open
    // and later calls switch its size.
    if (!Font(false, 24)) {
        error = "cannot open font " + regular.file + ": " + TTF_GetError();
        return false;
    }
    return true;
}

TTF_Font* TextCache::Font(bool bold, int pixelSize) {
    // Without a bold face of its own, the regular face is emboldened.
    bool ownBold = bold && boldIsOwnFace;
    OpenFace& face = ownBold ? boldOpen : regularOpen;
    TTF_Font*& font = ownBold ? boldFont : regularFont;
    if (!font) {
        const FontFace& file = ownBold ? boldFace : regular;
        font = TTF_OpenFontIndex(file.file.c_str(), pixelSize, file.index);
        if (!font) return nullptr;
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
        face = {pixelSize, TTF_STYLE_NORMAL};
    }
    // One object per face, switched between sizes: a face costs megabytes, a switch microseconds.
    if (face.pixelSize != pixelSize) {
        // Done just on a change, because setting a size or style throws away the glyphs SDL_ttf
        // has cached. On failure the recorded size stays the old one, so the next call tries
        // again.
        if (TTF_SetFontSize(font, pixelSize) != 0) return nullptr;
        face.pixelSize = pixelSize;
    }
    int style = bold && !boldIsOwnFace ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL;
    if (face.style != style) {
        TTF_SetFontStyle(font, style);
        face.style = style;
    }
    return font;
}

// Gives 0 for empty text and for any font failure. Kerning inside the text counts, so widths of
// single atoms may not add up to the width of the joined segment; Rasterise therefore measures the
// segments again.
int TextCache::Width(const std::string& text, bool bold, int pixelSize) {
    int w = 0;
    int h = 0;
    TTF_Font* font = Font(bold, pixelSize);
    if (!font || text.empty() || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0;
    return w;
}

std::vector<std::vector<TextCache::Segment>> TextCache::Layout(const std::vector<Label::Run>& runs,
                                                               int pixelSize, int wrapWidth) {
    // Starts with one empty line, so lines.back() is valid throughout, even for empty text.
    std::vector<std::vector<Atom>> lines(1);
    int lineWidth = 0;
    auto newLine = [&] {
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
        // A space may run past the edge, since newLine trims it. With a wrap of 100, a word of 60,
        // a space of 10 and a word of 50 make 120, so the second word starts a new line. An empty
        // line is never broken, so a unit wider than the wrap still gets placed.
        if (wrapWidth > 0 && !atom.space && lineWidth + width > wrapWidth && !lines.back().empty()) newLine();
        bool latinWord = !BreaksAnywhere(FirstCodePoint(atom.text));
        if (wrapWidth > 0 && !atom.space && latinWord && width > wrapWidth) {
            // A word longer than the line is cut between its letters; a kana unit never is.
            for (const std::string& c : Utf8::Characters(atom.text)) {
                int cw = Width(c, atom.bold, pixelSize);
                // With a wrap of 100, twelve letters of 10 each put ten on one line and two on the
                // next. lineWidth is then 20, and the following atom continues from there.
                if (lineWidth + cw > wrapWidth && !lines.back().empty()) newLine();
                place({c, atom.bold, false, false}, cw);
            }
            continue;
        }
        place(atom, width);
    }
    // The last line never passes through newLine, so its trailing spaces are trimmed here; left
    // in, they would shift centred or right-aligned text.
    while (!lines.back().empty() && lines.back().back().space)
        lines.back().pop_back();

    // Neighbouring atoms of one weight are drawn together, so kerning between them holds.
    std::vector<std::vector<Segment>> out;
    // A line without atoms still gives an empty entry, which keeps a blank row in the picture.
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

TextCache::Text TextCache::Rasterise(const Key& key) {
    ++rasterCount;
    Text result;
    // The key itself keeps the size asked for, so sizes 2 and 4 make two entries with the same
    // picture.
    int px = std::clamp(key.pixelSize, MIN_PIXEL_SIZE, MAX_PIXEL_SIZE);
    std::vector<Label::Run> runs;
    if (key.markup) {
        Label parser;
        parser.bold = key.bold;
        parser.SetText(key.text);
        runs = parser.Runs();
    } else {
        // Plain text skips the parser, so typed "<b>" is shown as it stands.
        runs.push_back({key.text, key.bold});
    }
    auto lines = Layout(runs, px, key.wrapWidth);
    // The bold face is opened only for a text that has bold in it.
    bool anyBold = false;
    for (const auto& line : lines)
        for (const auto& s : line)
            anyBold = anyBold || s.bold;
    TTF_Font* plain = Font(false, px);
    if (!plain) return result;
    // Read before bold is asked for: without a bold face of its own, Font(true, px) returns this
    // same handle with the bold style set.
    int lineSkip = std::max(TTF_FontLineSkip(plain), TTF_FontHeight(plain));
    int regularAscent = TTF_FontAscent(plain);
    int boldAscent = regularAscent;
    if (anyBold) {
        TTF_Font* heavy = Font(true, px);
        if (!heavy) return result;
        boldAscent = TTF_FontAscent(heavy);
    }
    int ascent = std::max(regularAscent, boldAscent);
    // Lines beyond the height limit are dropped. A line skip of 60 allows 4096 / 60 = 68 lines,
    // 4080 pixels high.
    int maxLines = std::max(1, MAX_TEXTURE_SIDE / std::max(1, lineSkip));
    if (static_cast<int>(lines.size()) > maxLines) lines.resize(static_cast<std::size_t>(maxLines));

    std::vector<int> widths;
    int width = 0;
    for (const auto& line : lines) {
        int w = 0;
        for (const auto& s : line)
            w += Width(s.text, s.bold, px);
        widths.push_back(w);
        width = std::max(width, w);
    }
    width = std::min(width, MAX_TEXTURE_SIDE);
    int height = lineSkip * static_cast<int>(lines.size());
    // Empty text ends here with a null texture and zero size.
    if (width <= 0 || height <= 0) return result;

    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!canvas) return result;
    SDL_FillRect(canvas, nullptr, 0);
    const SDL_Color white{255, 255, 255, 255};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int x = 0;
        // Negative for a line wider than the canvas: 5000 pixels on 4096 start at -452, and
        // BlitCoverage clips both ends.
        if (key.align == TextAlign::Center) x = (width - widths[i]) / 2;
        if (key.align == TextAlign::Right) x = width - widths[i];
        int y = static_cast<int>(i) * lineSkip;
        for (const auto& s : lines[i]) {
            // Asked for again for each segment, because the measuring calls and the other weight
            // may have switched the shared handle.
            TTF_Font* font = Font(s.bold, px);
            if (!font) continue;
            int fontAscent = s.bold ? boldAscent : regularAscent;
            SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, s.text.c_str(), white);
            if (glyphs) {
                SDL_Surface* argb = glyphs->format->format == SDL_PIXELFORMAT_ARGB8888
                                        ? glyphs
                                        : SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
                // Puts both weights on one baseline: with ascents of 40 and 37, the segment with
                // 37 is drawn 3 pixels lower.
                if (argb) BlitCoverage(argb, canvas, x, y + ascent - fontAscent);
                // Without a conversion both names point to one surface, which must be freed once.
                if (argb && argb != glyphs) SDL_FreeSurface(argb);
                SDL_FreeSurface(glyphs);
            }
            x += Width(s.text, s.bold, px);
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
    // The text comes last, after the fixed fields, so a '|' inside it cannot make two different
    // keys look alike.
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
    // A result without a texture is stored too, so empty or failed text is not laid out again on
    // each draw. The returned reference survives later insertions but not the erase in EndFrame.
    if (it == texts.end()) it = texts.emplace(std::move(id), Rasterise(key)).first;
    it->second.lastUsed = frame;
    return it->second;
}

void TextCache::EndFrame() {
    ++frame;
    // Sweeps once in 60 frames, so an entry goes 181 to 240 frames after its last use. One last
    // drawn in frame 100 is kept at 240 (140 unused) and freed at 300 (200 unused).
    if (frame % 60 != 0) return;
    for (auto it = texts.begin(); it != texts.end();) {
        if (frame - it->second.lastUsed > UNUSED_FRAMES) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = texts.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace kf
