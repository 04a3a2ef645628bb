#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Database.h"

namespace kanafall::server {

// Decks, their subdecks, groups and words, each player's library and best scores.
class CatalogueStore {
  public:
    struct Deck {
        int64_t id = 0;
        int64_t count = 0;
        std::string name;
        std::string nativeName;
        std::string author;
        std::string type;
    };
    struct Subdeck {
        int64_t id = 0;
        int64_t word_count = 0;
        std::string title;
    };
    struct Group {
        int64_t id = 0;
        int64_t score = 0;
        int64_t word_count = 0;
    };
    struct Word {
        int64_t id = 0;
        std::string meaning;
        std::string kana;
        std::string kanji;
    };
    struct Page {
        int64_t number = 1;
        int64_t size = 50;
    };

    explicit CatalogueStore(Database& database) : database(database) {}

    std::vector<Deck> LibraryDecks(int64_t playerId, Page page);
    // Decks in any of `categories` (all decks when it is empty) whose name or native name holds
    // `search`, compared without regard to ASCII case.
    std::vector<Deck> CatalogueDecks(const std::vector<std::string>& categories, std::string_view search,
                                     Page page);
    bool DeckExists(int64_t deckId);
    bool InLibrary(int64_t playerId, int64_t deckId);
    // Whether the subdeck's (the group's) deck is in the player's library, in one query.
    bool SubdeckInLibrary(int64_t playerId, int64_t subdeckId);
    bool GroupInLibrary(int64_t playerId, int64_t groupId);

    std::vector<Subdeck> Subdecks(int64_t deckId);
    std::vector<Group> Groups(int64_t subdeckId, int64_t playerId);
    std::vector<Word> GroupWords(int64_t groupId);
    std::vector<Word> SubdeckWords(int64_t subdeckId);
    std::vector<Word> RandomLibraryWords(int64_t playerId, int64_t limit);

    // Keeps the higher of the stored and the new score, in one statement so no save is lost.
    void SaveBestScore(int64_t playerId, int64_t groupId, int64_t score);
    // Decks and words in the player's library.
    std::pair<int64_t, int64_t> LibraryCounts(int64_t playerId);
    // false when the deck does not exist; true also when it was already there.
    bool AddToLibrary(int64_t playerId, int64_t deckId, int64_t now);
    std::optional<std::vector<unsigned char>> Cover(int64_t deckId);

  private:
    // Whether the fixed query `sql`, given the player as ?1 and another id as ?2, finds a row.
    bool Finds(const char* sql, int64_t playerId, int64_t id);

    Database& database;
};

}  // namespace kanafall::server
