#pragma once
// One subdeck of a deck's subdeck list.

#include <string>

struct SubdeckDetail {
    int id = 0;
    int word_count = 0;
    std::string title;

    template <class V>
    void Fields(V& v) {
        v("id", id);
        v("word_count", word_count);
        v("title", title);
    }
};
