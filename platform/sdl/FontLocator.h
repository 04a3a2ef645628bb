#pragma once
// Finds the font that draws the game's text: a face that covers kana, kanji and Latin, asked of
// fontconfig for the Japanese language. A font collection (.ttc) holds several faces; the index
// says which one, and the wrong one draws kanji with Chinese shapes.

#include <optional>
#include <string>

namespace kf {

struct FontFace {
    std::string file;
    int index = 0;
    std::string family;
};

class FontLocator {
  public:
    // The best installed face for `lang` ("ja"), bold or regular; nothing when none covers it.
    static std::optional<FontFace> Find(const std::string& lang, bool bold);
    // The installed face fontconfig ranks first among those that draw `c` (sans-serif
    // preferred); nothing when no installed font has it.
    static std::optional<FontFace> FindFor(char32_t c);
};

}  // namespace kf
