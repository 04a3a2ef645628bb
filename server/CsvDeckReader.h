#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kanafall::server {

// Reads a deck's word list: CSV rows of subdeck,group,meaning,kana,kanji (RFC 4180 quoting, an
// optional header row). Every row is checked; any error refuses the whole file.
class CsvDeckReader {
  public:
    struct Row {
        size_t line = 0;
        std::string subdeck;
        int group = 0;
        std::string meaning;
        std::string kana;
        std::string kanji;
    };
    struct Result {
        std::vector<Row> rows;
        // "line N: what is wrong", in file order; empty when the file is good.
        std::vector<std::string> errors;
    };

    static constexpr int MAX_GROUP_NUMBER = 1000;
    static constexpr size_t MAX_TEXT_CHARS = 200;

    static Result Read(std::string_view text);
    // Hiragana, katakana and the long-vowel mark only.
    static bool IsKana(std::string_view text);
    // True for the small kana and the long-vowel mark, which join the kana before them.
    static bool StartsWithJoiningKana(std::string_view text);
};

}  // namespace kanafall::server
