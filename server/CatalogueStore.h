#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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

    // What one server has read of the catalogue, kept in memory up to `maxBytes` (all of it
    // dropped when it would grow past): only for a store that announces catalogue changes, which
    // drop it too. Players' own data (libraries, scores, tokens) is never kept.
    class Cache {
      public:
        explicit Cache(size_t maxBytes = 64u << 20) : maxBytes(maxBytes) {}
        // About how much memory the kept answers take.
        size_t Bytes();

      private:
        friend class CatalogueStore;
        std::shared_ptr<const void> Find(const std::string& key, uint64_t version);
        void Keep(const std::string& key, std::shared_ptr<const void> value, size_t bytes, uint64_t version);

        size_t maxBytes;
        std::mutex mutex;
        uint64_t version = 0;
        size_t bytes = 0;
        std::unordered_map<std::string, std::shared_ptr<const void>> answers;
    };

    // With a cache, catalogue reads are answered from it once read (see Cache).
    explicit CatalogueStore(Database& database, Cache* cache = nullptr) : database(database), cache(cache) {}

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
    // The answer kept under `key`, else what `load` reads (then kept).
    template <typename Value, typename Load>
    std::shared_ptr<const Value> Cached(const std::string& key, Load load);
    // The deck a subdeck (or a group) belongs to.
    std::optional<int64_t> DeckOfSubdeck(int64_t subdeckId);
    std::optional<int64_t> DeckOfGroup(int64_t groupId);
    std::optional<Deck> DeckSummary(int64_t deckId);

    Database& database;
    Cache* cache;
};

}  // namespace kanafall::server
