#pragma once
// One deck of a deck list (library or catalogue).

#include <string>

struct DeckDetail {
    int id = 0;
    int count = 0;  // words in the deck
    std::string name;
    std::string nativeName;
    std::string author;
    std::string type;       // "Music", "Books", "Basics", "Video" have icons
    std::string cover_url;  // scheme-less ("//host/path"); fetched with "https:" in front
    bool isSubdeck = false;

    template <class V>
    void Fields(V& v) {
        v("id", id);
        v("count", count);
        v("name", name);
        v("nativeName", nativeName);
        v("author", author);
        v("type", type);
        v("cover_url", cover_url);
        v("isSubdeck", isSubdeck);
    }
};
