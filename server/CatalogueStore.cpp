/*
 * Answers questions about decks, subdecks, groups and words, and writes library entries and best
 * scores. Answers that are the same for every player go through Cached, which keeps them under a
 * text key for as long as the catalogue version stays the same. Library membership, scores and
 * random words depend on the player and are read from the database each time. With a cache, the
 * library checks join a kept catalogue answer to a small query for the player; without one, a
 * single joined query does the work.
 */
#include "CatalogueStore.h"

#include <nlohmann/json.hpp>

#include "SearchText.h"
#include "Statement.h"

namespace kanafall::server {

namespace {

// Shared start of the deck queries. The text that follows must name the decks table d, and the
// column order must match the indexes in ReadDecks.
constexpr const char* DECK_COLUMNS =
    "SELECT d.id, (SELECT count(*) FROM words w JOIN word_groups g ON w.group_id = g.id "
    "JOIN subdecks s ON g.subdeck_id = s.id WHERE s.deck_id = d.id), d.name, d.native_name, d.author, "
    "d.type ";

std::vector<CatalogueStore::Deck> ReadDecks(Statement& query) {
    std::vector<CatalogueStore::Deck> decks;
    while (query.Step()) {
        decks.push_back(
            {query.Int(0), query.Int(1), query.Text(2), query.Text(3), query.Text(4), query.Text(5)});
    }
    return decks;
}

std::vector<CatalogueStore::Word> ReadWords(Statement& query) {
    std::vector<CatalogueStore::Word> words;
    while (query.Step())
        words.push_back({query.Int(0), query.Text(1), query.Text(2), query.Text(3)});
    return words;
}

// Gives the first column of the first row, or nullopt when there is none. The SQL must take the
// key as ?1.
std::optional<int64_t> SingleInt(Database& database, const char* sql, int64_t key) {
    auto connection = database.Acquire();
    auto query = connection.Prepare(sql);
    query.Bind(1, key);
    if (!query.Step()) return std::nullopt;
    return query.Int(0);
}

// About the memory a kept answer takes.
size_t SizeOf(const CatalogueStore::Word& w) {
    // sizeof covers the string objects and the sizes add their characters, so the total is an
    // estimate and not the exact heap use.
    return sizeof w + w.meaning.size() + w.kana.size() + w.kanji.size();
}
size_t SizeOf(const CatalogueStore::Deck& d) {
    return sizeof d + d.name.size() + d.nativeName.size() + d.author.size() + d.type.size();
}
size_t SizeOf(const CatalogueStore::Subdeck& s) {
    return sizeof s + s.title.size();
}
// Keeps each byte of a cover counted as 1. Without this overload a byte would convert to int64_t
// and count as 8, so a cover of 50000 bytes would be entered as 400000.
size_t SizeOf(unsigned char) {
    return 1;
}
size_t SizeOf(int64_t) {
    return sizeof(int64_t);
}
// The overloads for plain number types must stand above this template: argument-dependent lookup
// finds nothing for them, so only earlier declarations are seen.
template <typename T>
size_t SizeOf(const std::vector<T>& items) {
    size_t total = sizeof items;
    for (const auto& item : items)
        total += SizeOf(item);
    return total;
}
// Stands below the vector template because a cover is an optional vector of bytes, and its inner
// SizeOf call has to find that template.
template <typename T>
size_t SizeOf(const std::optional<T>& value) {
    return sizeof value + (value ? SizeOf(*value) : 0);
}

// The kind keeps answers about different things apart when their ids are equal. It also fixes the
// stored type: Cached casts from void without a check, so one kind must always go with one Value
// type.
std::string Key(const char* kind, int64_t id) {
    std::string key = kind;
    key += std::to_string(id);
    return key;
}

}  // namespace

size_t CatalogueStore::Cache::Bytes() {
    std::lock_guard lock(mutex);
    return bytes;
}

std::shared_ptr<const void> CatalogueStore::Cache::Find(const std::string& key, uint64_t now) {
    std::lock_guard lock(mutex);
    // A different catalogue version makes everything kept so far unusable, so the whole map goes
    // at once and the new version is noted for the Keep that follows.
    if (now != version) {
        answers.clear();
        bytes = 0;
        version = now;
        return nullptr;
    }
    auto it = answers.find(key);
    // The caller gets shared ownership, so an answer in use stays alive even if another thread
    // clears the map.
    return it == answers.end() ? nullptr : it->second;
}

void CatalogueStore::Cache::Keep(const std::string& key, std::shared_ptr<const void> value, size_t size,
                                 uint64_t readAt) {
    std::lock_guard lock(mutex);
    // Read before a change this cache has since heard of: not kept.
    if (readAt != version) return;
    // The key and a fixed 64 bytes per entry count towards the limit, so many tiny answers cannot
    // grow the map without bound.
    size += key.size() + 64;
    if (size > maxBytes) return;
    // Makes room by dropping everything, with no order of use kept. With maxBytes 1000, bytes 900
    // and a new size of 200, the map is emptied and bytes ends at 200.
    if (bytes + size > maxBytes) {
        answers.clear();
        bytes = 0;
    }
    // Two threads may have loaded the same key at once. Only the first is stored, and only a
    // stored entry adds to bytes.
    if (answers.emplace(key, std::move(value)).second) bytes += size;
}

template <typename Value, typename Load>
std::shared_ptr<const Value> CatalogueStore::Cached(const std::string& key, Load load) {
    if (cache == nullptr) return std::make_shared<const Value>(load());
    // The version before the read: a change announced while it runs leaves the answer unkept.
    uint64_t version = database.CatalogueVersion();
    // A null pointer means a miss. A kept nullopt or empty list is still a non-null pointer, so
    // "not there" is remembered as an answer too.
    if (auto kept = cache->Find(key, version)) return std::static_pointer_cast<const Value>(kept);
    // The load runs without the cache's lock, so a slow query does not block other keys; the price
    // is that two threads may load the same one.
    auto value = std::make_shared<const Value>(load());
    cache->Keep(key, value, SizeOf(*value), version);
    return value;
}

std::optional<CatalogueStore::Deck> CatalogueStore::DeckSummary(int64_t deckId) {
    // The result is copied out of the shared answer, so callers can change or move their copy
    // without touching the kept one.
    return *Cached<std::optional<Deck>>(Key("deck:", deckId), [&]() -> std::optional<Deck> {
        auto connection = database.Acquire();
        auto query = connection.Prepare(std::string(DECK_COLUMNS) + "FROM decks d WHERE d.id = ?1");
        query.Bind(1, deckId);
        auto decks = ReadDecks(query);
        if (decks.empty()) return std::nullopt;
        return decks.front();
    });
}

std::optional<int64_t> CatalogueStore::DeckOfSubdeck(int64_t subdeckId) {
    return *Cached<std::optional<int64_t>>(Key("subdeck-deck:", subdeckId), [&] {
        return SingleInt(database, "SELECT deck_id FROM subdecks WHERE id = ?1", subdeckId);
    });
}

std::optional<int64_t> CatalogueStore::DeckOfGroup(int64_t groupId) {
    return *Cached<std::optional<int64_t>>(Key("group-deck:", groupId), [&] {
        return SingleInt(
            database,
            "SELECT s.deck_id FROM word_groups g JOIN subdecks s ON s.id = g.subdeck_id WHERE g.id = ?1",
            groupId);
    });
}

std::vector<CatalogueStore::Deck> CatalogueStore::LibraryDecks(int64_t playerId, Page page) {
    if (cache != nullptr) {
        // The player's part (which decks) from the database, the decks themselves as kept.
        std::vector<int64_t> ids;
        {
            // The inner block ends this connection's scope before DeckSummary acquires one of its
            // own.
            auto connection = database.Acquire();
            auto query = connection.Prepare(
                "SELECT deck_id FROM library WHERE player_id = ?1 ORDER BY deck_id LIMIT ?2 OFFSET ?3");
            // Pages are numbered from 1: page 3 with size 20 skips 40 rows.
            query.Bind(1, playerId).Bind(2, page.size).Bind(3, (page.number - 1) * page.size);
            while (query.Step())
                ids.push_back(query.Int(0));
        }
        std::vector<Deck> decks;
        for (int64_t id : ids) {
            // A deck that is gone by the time of this second read is skipped, so a page can hold
            // fewer decks than ids. The order by id is kept.
            if (auto deck = DeckSummary(id)) decks.push_back(std::move(*deck));
        }
        return decks;
    }
    auto connection = database.Acquire();
    auto query = connection.Prepare(std::string(DECK_COLUMNS) +
                                    "FROM library l JOIN decks d ON d.id = l.deck_id WHERE l.player_id = ?1 "
                                    "ORDER BY d.id LIMIT ?2 OFFSET ?3");
    query.Bind(1, playerId).Bind(2, page.size).Bind(3, (page.number - 1) * page.size);
    return ReadDecks(query);
}

std::vector<CatalogueStore::Deck> CatalogueStore::CatalogueDecks(const std::vector<std::string>& categories,
                                                                 std::string_view search, Page page) {
    // Searches that differ only as the comparison form folds them share one answer.
    const std::string listed = nlohmann::json(categories).dump();
    const std::string folded = SearchText::Fold(SearchText::Trim(search));
    // The key holds everything the query depends on. JSON escapes control characters, so the first
    // NUL cannot come from the category list. NUL is appended as a char because a string literal
    // would end at it.
    std::string key = "decks:" + listed;
    key += '\0';
    key += folded;
    key += '\0';
    key += std::to_string(page.number) + "," + std::to_string(page.size);
    return *Cached<std::vector<Deck>>(key, [&] {
        auto connection = database.Acquire();
        // The same query in each store's words: the categories come as one JSON list, and the names
        // are kept in the search's comparison form. lower() of the "C" collation folds ASCII only,
        // as SQLite's does.
        bool postgres = connection.Kind() == Dialect::PostgreSQL;
        auto query = connection.Prepare(
            std::string(DECK_COLUMNS) +
            (postgres ? "FROM decks d WHERE (?1 = 0 OR EXISTS (SELECT 1 FROM deck_categories c "
                        "WHERE c.deck_id = d.id AND lower(c.category COLLATE \"C\") IN "
                        "(SELECT lower(value COLLATE \"C\") FROM json_array_elements_text(?2::json)))) "
                        "AND (strpos(d.search_name, ?3) > 0 OR strpos(d.search_native_name, ?3) > 0) "
                      : "FROM decks d WHERE (?1 = 0 OR EXISTS (SELECT 1 FROM deck_categories c "
                        "WHERE c.deck_id = d.id AND lower(c.category) IN (SELECT lower(value) FROM "
                        "json_each(?2)))) "
                        "AND (instr(d.search_name, ?3) > 0 OR instr(d.search_native_name, ?3) > 0) ") +
            "ORDER BY d.id LIMIT ?4 OFFSET ?5");
        // Binding 0 categories switches the category filter off, so an empty list means every
        // category. An empty search matches any name, since strpos and instr both give 1 for an
        // empty needle.
        query.Bind(1, static_cast<int64_t>(categories.size()))
            .Bind(2, listed)
            .Bind(3, folded)
            .Bind(4, page.size)
            .Bind(5, (page.number - 1) * page.size);
        return ReadDecks(query);
    });
}

bool CatalogueStore::DeckExists(int64_t deckId) {
    // Goes through the full summary because that answer is kept and also serves LibraryDecks;
    // without a cache, a bare existence query is cheaper.
    if (cache != nullptr) return DeckSummary(deckId).has_value();
    return SingleInt(database, "SELECT 1 FROM decks WHERE id = ?1", deckId).has_value();
}

// The SQL must take the player as ?1 and the other id as ?2; the row's content is ignored, only
// its presence counts.
bool CatalogueStore::Finds(const char* sql, int64_t playerId, int64_t id) {
    auto connection = database.Acquire();
    auto query = connection.Prepare(sql);
    query.Bind(1, playerId).Bind(2, id);
    return query.Step();
}

bool CatalogueStore::InLibrary(int64_t playerId, int64_t deckId) {
    return Finds("SELECT 1 FROM library WHERE player_id = ?1 AND deck_id = ?2", playerId, deckId);
}

bool CatalogueStore::SubdeckInLibrary(int64_t playerId, int64_t subdeckId) {
    if (cache != nullptr) {
        // Which deck a subdeck belongs to is kept, so usually just the membership query reaches
        // the database. An unknown subdeck gives false, as the joined query below does.
        auto deck = DeckOfSubdeck(subdeckId);
        return deck && InLibrary(playerId, *deck);
    }
    return Finds(
        "SELECT 1 FROM subdecks s JOIN library l ON l.deck_id = s.deck_id AND l.player_id = ?1 "
        "WHERE s.id = ?2",
        playerId, subdeckId);
}

bool CatalogueStore::GroupInLibrary(int64_t playerId, int64_t groupId) {
    if (cache != nullptr) {
        // Same split as for subdecks, one level further down.
        auto deck = DeckOfGroup(groupId);
        return deck && InLibrary(playerId, *deck);
    }
    return Finds(
        "SELECT 1 FROM word_groups g JOIN subdecks s ON s.id = g.subdeck_id "
        "JOIN library l ON l.deck_id = s.deck_id AND l.player_id = ?1 WHERE g.id = ?2",
        playerId, groupId);
}

std::vector<CatalogueStore::Subdeck> CatalogueStore::Subdecks(int64_t deckId) {
    return *Cached<std::vector<Subdeck>>(Key("subdecks:", deckId), [&] {
        auto connection = database.Acquire();
        // The id breaks ties between equal positions, so the order is the same on every read.
        auto query = connection.Prepare(
            "SELECT s.id, (SELECT count(*) FROM words w JOIN word_groups g ON w.group_id = g.id "
            "WHERE g.subdeck_id = s.id), s.title FROM subdecks s WHERE s.deck_id = ?1 "
            "ORDER BY s.position, s.id");
        query.Bind(1, deckId);
        std::vector<Subdeck> subdecks;
        while (query.Step())
            subdecks.push_back({query.Int(0), query.Int(1), query.Text(2)});
        return subdecks;
    });
}

std::vector<CatalogueStore::Group> CatalogueStore::Groups(int64_t subdeckId, int64_t playerId) {
    auto connection = database.Acquire();
    // Not kept, because the score belongs to one player. A group the player has no score for
    // reports 0. Here the subdeck is ?1 and the player ?2, the reverse of the queries given to
    // Finds.
    auto query = connection.Prepare(
        "SELECT g.id, coalesce((SELECT score FROM scores sc WHERE sc.group_id = g.id "
        "AND sc.player_id = ?2), 0), (SELECT count(*) FROM words w WHERE w.group_id = g.id) "
        "FROM word_groups g WHERE g.subdeck_id = ?1 ORDER BY g.position, g.id");
    query.Bind(1, subdeckId).Bind(2, playerId);
    std::vector<Group> groups;
    while (query.Step())
        groups.push_back({query.Int(0), query.Int(1), query.Int(2)});
    return groups;
}

std::vector<CatalogueStore::Word> CatalogueStore::GroupWords(int64_t groupId) {
    return *Cached<std::vector<Word>>(Key("group-words:", groupId), [&] {
        auto connection = database.Acquire();
        auto query = connection.Prepare(
            "SELECT id, meaning, kana, kanji FROM words WHERE group_id = ?1 ORDER BY position, id");
        query.Bind(1, groupId);
        return ReadWords(query);
    });
}

std::vector<CatalogueStore::Word> CatalogueStore::SubdeckWords(int64_t subdeckId) {
    return *Cached<std::vector<Word>>(Key("subdeck-words:", subdeckId), [&] {
        auto connection = database.Acquire();
        // Sorts by group before word, so the words come in the same order as reading GroupWords
        // for each group in turn.
        auto query = connection.Prepare(
            "SELECT w.id, w.meaning, w.kana, w.kanji FROM words w JOIN word_groups g ON w.group_id = g.id "
            "WHERE g.subdeck_id = ?1 ORDER BY g.position, g.id, w.position, w.id");
        query.Bind(1, subdeckId);
        return ReadWords(query);
    });
}

std::vector<CatalogueStore::Word> CatalogueStore::RandomLibraryWords(int64_t playerId, int64_t limit) {
    auto connection = database.Acquire();
    // Shuffles all words of the player's library and takes the first ones, so a library smaller
    // than the limit gives fewer words.
    auto query = connection.Prepare(
        "SELECT w.id, w.meaning, w.kana, w.kanji FROM words w JOIN word_groups g ON w.group_id = g.id "
        "JOIN subdecks s ON g.subdeck_id = s.id JOIN library l ON l.deck_id = s.deck_id "
        "WHERE l.player_id = ?1 ORDER BY random() LIMIT ?2");
    query.Bind(1, playerId).Bind(2, limit);
    return ReadWords(query);
}

void CatalogueStore::SaveBestScore(int64_t playerId, int64_t groupId, int64_t score) {
    auto connection = database.Acquire();
    // The comparison is part of the upsert, so no earlier read is needed. With 80 stored, a score
    // of 70 leaves the row alone and 90 replaces it.
    auto upsert = connection.Prepare(
        "INSERT INTO scores(player_id, group_id, score) VALUES(?1, ?2, ?3) "
        "ON CONFLICT(player_id, group_id) DO UPDATE SET score = excluded.score WHERE excluded.score > "
        "scores.score");
    upsert.Bind(1, playerId).Bind(2, groupId).Bind(3, score).Run();
}

std::pair<int64_t, int64_t> CatalogueStore::LibraryCounts(int64_t playerId) {
    auto connection = database.Acquire();
    auto query = connection.Prepare(
        "SELECT (SELECT count(*) FROM library WHERE player_id = ?1), "
        "(SELECT count(*) FROM words w JOIN word_groups g ON w.group_id = g.id "
        "JOIN subdecks s ON g.subdeck_id = s.id JOIN library l ON l.deck_id = s.deck_id "
        "WHERE l.player_id = ?1)");
    query.Bind(1, playerId);
    // A SELECT of two counts always yields one row, even for a player without decks, so the result
    // of Step is not needed.
    query.Step();
    return {query.Int(0), query.Int(1)};
}

bool CatalogueStore::AddToLibrary(int64_t playerId, int64_t deckId, int64_t now) {
    // Checked before this method takes its own connection, so the two are not held together.
    if (!DeckExists(deckId)) return false;
    auto connection = database.Acquire();
    // Adding a deck twice inserts nothing and keeps the first added_at. The answer is still true,
    // since the deck is in the library either way.
    auto insert = connection.Prepare(
        "INSERT INTO library(player_id, deck_id, added_at) VALUES(?1, ?2, ?3) ON CONFLICT DO NOTHING");
    insert.Bind(1, playerId).Bind(2, deckId).Bind(3, now).Run();
    return true;
}

std::optional<std::vector<unsigned char>> CatalogueStore::Cover(int64_t deckId) {
    using Picture = std::optional<std::vector<unsigned char>>;
    return *Cached<Picture>(Key("cover:", deckId), [&]() -> Picture {
        auto connection = database.Acquire();
        // A deck without a cover and a deck that does not exist both give no row and so the same
        // nullopt.
        auto query = connection.Prepare("SELECT cover FROM decks WHERE id = ?1 AND cover IS NOT NULL");
        query.Bind(1, deckId);
        if (!query.Step()) return std::nullopt;
        return query.Blob(0);
    });
}

}  // namespace kanafall::server
