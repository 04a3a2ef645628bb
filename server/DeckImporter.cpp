/*
 * Stores a parsed deck as catalogue rows, working from the top down: the deck, its categories,
 * then subdecks, word groups and words, with each child row carrying the id its parent's INSERT
 * returned. All these writes share one transaction, whose last step announces the catalogue change
 * on the same connection. Beside the import stand a lookup of a deck id by seed key and a splitter
 * for comma-separated category lists, which the game API also applies to its "categories" query.
 */
#include "DeckImporter.h"

#include <map>

#include "SearchText.h"
#include "Statement.h"

namespace kanafall::server {

namespace {

// Runs an INSERT … RETURNING id and leaves it ready for the next row.
int64_t ReturnedId(Statement& insert) {
    if (!insert.Step()) throw DbError("an insert returned no id");
    // The id is copied out before Reset, which gives up the current row.
    int64_t id = insert.Int(0);
    insert.Reset();
    return id;
}

}  // namespace

std::vector<std::string> DeckImporter::SplitCategories(const std::string& text) {
    std::vector<std::string> names;
    size_t start = 0;
    // For "A, ,B" the passes start at 0, 2 and 4: the blank middle piece is dropped, and the last
    // pass takes the end of the text as its comma, so start becomes 6 and the loop ends. Empty
    // text gets one pass and yields no names.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        std::string name = text.substr(start, comma - start);
        size_t first = name.find_first_not_of(" \t");
        size_t last = name.find_last_not_of(" \t");
        if (first != std::string::npos) names.push_back(name.substr(first, last - first + 1));
        start = comma + 1;
    }
    return names;
}

std::optional<int64_t> DeckImporter::FindBySeedKey(Database& database, const std::string& seedKey) {
    auto connection = database.Acquire();
    auto query = connection.Prepare("SELECT id FROM decks WHERE seed_key = ?1");
    query.Bind(1, seedKey);
    if (!query.Step()) return std::nullopt;
    return query.Int(0);
}

int64_t DeckImporter::Import(Database& database, const DeckInfo& deck,
                             const std::vector<CsvDeckReader::Row>& rows) {
    int64_t deckId = 0;
    database.InTransaction([&](Database::Connection& c) {
        auto insertDeck = c.Prepare(
            "INSERT INTO decks(seed_key, name, native_name, author, type, starter, cover, search_name, "
            "search_native_name) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) RETURNING id");
        // An empty key is stored as NULL, which SQL's "=" never matches, so FindBySeedKey cannot
        // return such a deck.
        if (deck.seed_key.empty()) {
            insertDeck.BindNull(1);
        } else {
            insertDeck.Bind(1, deck.seed_key);
        }
        insertDeck.Bind(2, deck.name).Bind(3, deck.nativeName).Bind(4, deck.author).Bind(5, deck.type);
        insertDeck.Bind(6, deck.starter ? 1 : 0);
        if (deck.cover.empty()) {
            insertDeck.BindNull(7);
        } else {
            insertDeck.BindBlob(7, deck.cover.data(), deck.cover.size());
        }
        insertDeck.Bind(8, SearchText::Fold(deck.name)).Bind(9, SearchText::Fold(deck.nativeName));
        insertDeck.Step();
        deckId = insertDeck.Int(0);

        auto insertCategory =
            c.Prepare("INSERT INTO deck_categories(deck_id, category) VALUES(?1, ?2) ON CONFLICT DO NOTHING");
        for (const auto& category : deck.categories)
            insertCategory.Bind(1, deckId).Bind(2, category).Run();

        std::vector<std::string> subdeckOrder;
        // The inner map sorts groups by number, but the outer one sorts subdecks by title, hence
        // the separate subdeckOrder. The pointers refer into `rows`, which must stay unchanged
        // until the words are written.
        std::map<std::string, std::map<int, std::vector<const CsvDeckReader::Row*>>> bySubdeck;
        for (const auto& row : rows) {
            // This test must precede the next line, whose operator[] creates the entry. Rows for
            // B, A, B give the order B, A, with both B rows gathered under one subdeck.
            if (!bySubdeck.contains(row.subdeck)) subdeckOrder.push_back(row.subdeck);
            bySubdeck[row.subdeck][row.group].push_back(&row);
        }
        auto insertSubdeck =
            c.Prepare("INSERT INTO subdecks(deck_id, position, title) VALUES(?1, ?2, ?3) RETURNING id");
        auto insertGroup =
            c.Prepare("INSERT INTO word_groups(subdeck_id, position) VALUES(?1, ?2) RETURNING id");
        auto insertWord = c.Prepare(
            "INSERT INTO words(group_id, position, meaning, kana, kanji) "
            "VALUES(?1, ?2, ?3, ?4, ?5)");
        int64_t subdeckPosition = 0;
        for (const auto& title : subdeckOrder) {
            int64_t subdeckId =
                ReturnedId(insertSubdeck.Bind(1, deckId).Bind(2, ++subdeckPosition).Bind(3, title));
            int64_t groupPosition = 0;
            // Only the order of the group numbers is kept: groups 2, 5 and 9 get positions 1, 2
            // and 3.
            for (const auto& [number, words] : bySubdeck[title]) {
                int64_t groupId = ReturnedId(insertGroup.Bind(1, subdeckId).Bind(2, ++groupPosition));
                int64_t wordPosition = 0;
                for (const auto* word : words) {
                    insertWord.Bind(1, groupId)
                        .Bind(2, ++wordPosition)
                        .Bind(3, word->meaning)
                        .Bind(4, word->kana)
                        .Bind(5, word->kanji)
                        .Run();
                }
            }
        }
        // Every server drops what it has read of the catalogue once this commits.
        database.AnnounceCatalogueChange(c);
    });
    return deckId;
}

}  // namespace kanafall::server
