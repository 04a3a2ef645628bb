#pragma once
// How each kana may be written in romaji: Hepburn, kunrei / Nihon-shiki and the keys of an input
// method, one row per writing. The keyboard's reader reads this table and nothing else; katakana
// is read as the hiragana of the same sound, so the table is written in hiragana.

#include <span>
#include <string_view>

namespace kf {

struct KanaSpelling {
    std::string_view kana;  // one kana, or a kana with the small kana that joins it
    // The letters. Empty for the small tsu written by doubling: it is then the letter that starts
    // the next kana's writing (a consonant other than n), typed twice.
    std::string_view romaji;
    // When set, the writing holds only right after this typed letter (a long vowel written as
    // the vowel again, "oo" / "ou" / "ee" / "ei").
    char after = '\0';
    // When set, the writing holds only right before these typed letters ("tch" for っち).
    std::string_view before = {};
};

std::span<const KanaSpelling> KanaSpellings();

}  // namespace kf
