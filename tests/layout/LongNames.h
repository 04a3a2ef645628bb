#pragma once
// Lists with the longest names a deck maker is likely to type: a deck whose name and author each
// run past one line of a row, a long subdeck title, and a search of many words. The deck and
// catalogue screens read these as if their requests had just answered.

#include <optional>
#include <string>
#include <vector>

#include "state/ResponseDetails.h"

namespace kf::test {

// Fills the lists while it lives and puts back what was there.
class LongNames {
  public:
    LongNames()
        : decks(ResponseDetails::decksJSON),
          subdecks(ResponseDetails::subdecksJSON),
          name(ResponseDetails::selectedDeckName),
          author(ResponseDetails::selectedDeckAuthor),
          url(ResponseDetails::selectedDeckUrl),
          query(ResponseDetails::searchQuery) {
        Fill();
    }
    ~LongNames() {
        ResponseDetails::decksJSON = decks;
        ResponseDetails::subdecksJSON = subdecks;
        ResponseDetails::selectedDeckName = name;
        ResponseDetails::selectedDeckAuthor = author;
        ResponseDetails::selectedDeckUrl = url;
        ResponseDetails::searchQuery = query;
    }
    LongNames(const LongNames&) = delete;
    LongNames& operator=(const LongNames&) = delete;

    // The screens that show those lists.
    static std::vector<std::string> Screens() {
        return {"4-Library", "4a-Deck", "5c-Search Results", "5d-Shop Deck"};
    }

  private:
    static void Fill();
    std::string decks, subdecks, name, author, url;
    std::optional<std::string> query;
};

inline void LongNames::Fill() {
    const std::string deck =
        R"({"id":7,"count":24,"name":"The Extraordinarily Long Deck Name For Travellers Who Love Trains",)"
        R"("author":"Professor Somebody With A Very Long Name And Several Titles","type":"Books",)"
        R"("cover_url":""})";
    const std::string shortDeck =
        R"({"id":8,"count":40,"name":"Song Words","author":"Aki","type":"Music","cover_url":""})";
    ResponseDetails::decksJSON =
        R"({"auth":{"success":true,"status":200,"error":""},"data":[)" + deck + "," + shortDeck + "]}";
    ResponseDetails::subdecksJSON =
        R"({"auth":{"success":true,"status":200,"error":""},"data":[)"
        R"({"id":70,"word_count":12,"title":"Everyday conversations at the train station and in the shops nearby"},)"
        R"({"id":71,"word_count":12,"title":"Short"}]})";
    ResponseDetails::selectedDeckName = "The Extraordinarily Long Deck Name For Travellers Who Love Trains";
    ResponseDetails::selectedDeckAuthor = "Professor Somebody With A Very Long Name And Several Titles";
    ResponseDetails::selectedDeckUrl = "";
    ResponseDetails::searchQuery =
        "the extraordinarily long search for decks about trains and travelling abroad";
}

}  // namespace kf::test
