#pragma once
// One word of the game's list as the bank keeps it: the data that outlives the word's bank item.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct WordRecord {
    std::string meaning;
    std::string kana;
    std::string kanji;
    std::int32_t id = 0;
    std::vector<std::string> kanaArray;
    std::map<std::string, int> kanaCounts;
};
