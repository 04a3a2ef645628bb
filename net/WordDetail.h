#pragma once
// One word of a game's word list.

#include <string>

struct WordDetail {
    int id = 0;
    std::string meaning;  // English, shown in the word bank
    std::string kana;     // the reading the player spells with blocks
    std::string kanji;    // revealed on the kanji panel
    bool inPlay = false;  // sent by the server, unused by the game

    template <class V>
    void Fields(V& v) {
        v("id", id);
        v("meaning", meaning);
        v("kana", kana);
        v("kanji", kanji);
        v("inPlay", inPlay);
    }
};
