#pragma once
// Reads typed romaji (or kana from an input method) against the words that can be spelled now.
// A typed text is taken when it is a writing of the start of one of the words, by the table of
// kana writings (platform/core/KanaSpellings): "onna" is おんな when a word says おんな, "pan" is
// パン when the word is written in katakana. The reader names the word and the blocks of the
// field that spell the kana units typed so far, in the word's own script; a text that starts no
// word names none.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kf {

class RomajiReader {
  public:
    static constexpr std::size_t NONE = static_cast<std::size_t>(-1);

    struct Reading {
        std::size_t word = NONE;          // the word read; NONE when the text starts no word
        std::vector<std::size_t> blocks;  // the field's blocks for the units typed whole, in order
        bool whole = false;               // the text is a writing of the whole word
        std::string pending;              // typed letters that are not yet a whole kana
    };

    // `words`: each word's kana units. `field`: the unit of each block free to be selected, the
    // one to take first before the others. A word is read only when the field holds a block for
    // each of its units. Of the words the text starts, the one it spells whole comes first, then
    // the one it spells furthest, then the earlier in the list.
    static Reading Read(const std::vector<std::vector<std::string>>& words,
                        const std::vector<std::string>& field, std::string_view typed);

    // The typed text as the reader compares it, a character a piece: ASCII letters in lower case,
    // spaces gone, a vowel with a macron or circumflex as the vowel twice, full-width letters as
    // ASCII, katakana as hiragana.
    static std::vector<std::string> Normalise(std::string_view typed);

    // How far `typed` (normalised) writes `kana` (one character a piece, hiragana): the number of
    // kana written whole, or -1 when the text is not a writing of the start of the kana;
    // `pending` is set when letters after those kana begin the next one.
    struct Written {
        int kana = -1;
        bool pending = false;
        std::size_t pendingFrom = 0;  // where in `typed` the unfinished letters begin
    };
    static Written Write(const std::vector<std::string>& kana, const std::vector<std::string>& typed);
};

}  // namespace kf
