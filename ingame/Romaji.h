#pragma once
// A word's reading in Hepburn romaji for the review lists: "ねこ" → "neko", "コーヒー" → "kōhī",
// "しんぶん" → "shinbun", "きって" → "kitte", "きんえん" → "kin'en". Read from the keyboard's
// table of kana writings (its first writing of each kana), katakana as the hiragana of the same
// sound; anything the table does not hold is kept as it is.

#include <string>
#include <string_view>

namespace Romaji {
std::string Of(std::string_view kana);
}
