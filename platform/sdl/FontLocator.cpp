/*
 * Asks fontconfig for an installed face, either the best one for a language and weight or one that
 * can draw a given character, and answers with its file, face index and family. Both lookups build
 * a pattern, let fontconfig's configuration fill it in, then check the candidates themselves,
 * because fontconfig ranks by closeness and may offer a face that lacks what was asked. The answer
 * is copied out of fontconfig's objects, which are released when the lookup ends.
 */
#include "platform/sdl/FontLocator.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace kf {
namespace {

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

const FcChar8* Chars(const std::string& s) {
    return reinterpret_cast<const FcChar8*>(s.c_str());
}

// Copies the first value, since the string fontconfig hands out belongs to the pattern and dies
// with it. A pattern without the property gives an empty string.
std::string StringOf(FcPattern* p, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(p, object, 0, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

// Only an exact language match counts; a face that has the language just for another territory is
// refused. The language set stays the pattern's, so it is not destroyed here.
bool Covers(FcPattern* p, const std::string& lang) {
    FcLangSet* langs = nullptr;
    if (FcPatternGetLangSet(p, FC_LANG, 0, &langs) != FcResultMatch || !langs) return false;
    return FcLangSetHasLang(langs, Chars(lang)) == FcLangEqual;
}

// In a collection, the face whose family names the language's region (Noto Sans CJK "JP") draws
// that language's glyph shapes; other faces of the same file claim the language too.
int FaceForLanguage(const std::string& file, int matched, const std::string& family) {
    static const char* const REGION = " JP";
    if (family.find(REGION) != std::string::npos) return matched;
    // Lists the faces of that one file. If the match is index 2, "Noto Sans CJK SC", and face 0 is
    // "Noto Sans CJK JP", the answer becomes 0.
    Pattern query(FcPatternCreate());
    FcPatternAddString(query.get(), FC_FILE, Chars(file));
    std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(FcObjectSetBuild(FC_FAMILY, FC_INDEX, nullptr));
    std::unique_ptr<FcFontSet, FontSetDeleter> faces(FcFontList(nullptr, query.get(), objects.get()));
    if (!faces) return matched;
    for (int i = 0; i < faces->nfont; ++i) {
        int index = 0;
        if (FcPatternGetInteger(faces->fonts[i], FC_INDEX, 0, &index) != FcResultMatch) continue;
        // A face can carry several family names, so they are tried in turn until fontconfig has no
        // value number n.
        for (int n = 0;; ++n) {
            FcChar8* name = nullptr;
            if (FcPatternGetString(faces->fonts[i], FC_FAMILY, n, &name) != FcResultMatch) break;
            if (std::string(reinterpret_cast<const char*>(name)).find(REGION) != std::string::npos)
                return index;
        }
    }
    return matched;
}

}  // namespace

std::optional<FontFace> FontLocator::Find(const std::string& lang, bool bold) {
    if (!FcInit()) return std::nullopt;
    Pattern query(FcPatternCreate());
    FcPatternAddString(query.get(), FC_FAMILY, Chars("sans-serif"));
    FcPatternAddString(query.get(), FC_LANG, Chars(lang));
    FcPatternAddInteger(query.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcConfigSubstitute(nullptr, query.get(), FcMatchPattern);
    FcDefaultSubstitute(query.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(nullptr, query.get(), &result));
    // FcFontMatch gives its nearest face even when none supports the language, so coverage is
    // checked before the face is accepted.
    if (!match || result != FcResultMatch || !Covers(match.get(), lang)) return std::nullopt;
    FontFace face;
    face.file = StringOf(match.get(), FC_FILE);
    face.family = StringOf(match.get(), FC_FAMILY);
    if (face.file.empty()) return std::nullopt;
    int index = 0;
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
    face.index = lang == "ja" ? FaceForLanguage(face.file, index, face.family) : index;
    return face;
}

std::optional<FontFace> FontLocator::FindFor(char32_t c) {
    if (!FcInit()) return std::nullopt;
    Pattern query(FcPatternCreate());
    FcPatternAddString(query.get(), FC_FAMILY, Chars("sans-serif"));
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, static_cast<FcChar32>(c));
    FcPatternAddCharSet(query.get(), FC_CHARSET, wanted);
    FcCharSetDestroy(wanted);
    FcConfigSubstitute(nullptr, query.get(), FcMatchPattern);
    FcDefaultSubstitute(query.get());
    FcResult result = FcResultNoMatch;
    // The best match may lack the character (the charset only weighs in the ranking): of the ranked
    // faces that have it, a colour one for an emoji and a Noto Sans one otherwise come first (they
    // place marks on their letters), then fontconfig's order.
    std::unique_ptr<FcFontSet, FontSetDeleter> ranked(
        FcFontSort(nullptr, query.get(), FcFalse, nullptr, &result));
    // The sort ran untrimmed (FcFalse): trimming drops faces that add no new characters, which
    // could lose the Noto Sans or colour face preferred below.
    if (!ranked) return std::nullopt;
    bool emoji = c >= 0x1F000 || (c >= 0x2600 && c <= 0x27BF);
    FcPattern* best = nullptr;
    int bestScore = -1;
    for (int i = 0; i < ranked->nfont; ++i) {
        FcPattern* font = ranked->fonts[i];
        FcCharSet* has = nullptr;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch || !has) continue;
        if (!FcCharSetHasChar(has, static_cast<FcChar32>(c)) || StringOf(font, FC_FILE).empty()) continue;
        FcBool color = FcFalse;
        FcPatternGetBool(font, FC_COLOR, 0, &color);
        // Colour outweighs the name: for U+1F600 a colour face "Noto Color Emoji" scores 2 and
        // beats a plain "Noto Sans Symbols" with 1. A face with neither scores 0, still above the
        // starting -1.
        int score = (emoji && color ? 2 : 0) + (StringOf(font, FC_FAMILY).rfind("Noto Sans", 0) == 0 ? 1 : 0);
        // Strictly greater, so among equal scores the face fontconfig ranked first stays.
        if (score > bestScore) {
            best = font;
            bestScore = score;
        }
    }
    if (best) {
        FontFace face;
        face.file = StringOf(best, FC_FILE);
        face.family = StringOf(best, FC_FAMILY);
        FcPatternGetInteger(best, FC_INDEX, 0, &face.index);
        return face;
    }
    return std::nullopt;
}

}  // namespace kf
