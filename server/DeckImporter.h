#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CsvDeckReader.h"
#include "Database.h"

namespace kanafall::server {

// Writes one deck (its subdecks, groups and words) into the catalogue in one transaction.
class DeckImporter {
  public:
    struct DeckInfo {
        std::string seed_key;  // empty for operator imports
        std::string name;
        std::string nativeName;
        std::string author;
        std::string type;
        std::vector<std::string> categories;
        bool starter = false;
        std::vector<unsigned char> cover;
    };

    // Subdecks keep the order in which the file first names them, groups go by their number and
    // words keep file order. Returns the new deck's id.
    static int64_t Import(Database& database, const DeckInfo& deck,
                          const std::vector<CsvDeckReader::Row>& rows);
    // Splits "A,B" into trimmed, non-empty names.
    static std::vector<std::string> SplitCategories(const std::string& text);
    static std::optional<int64_t> FindBySeedKey(Database& database, const std::string& seedKey);
};

}  // namespace kanafall::server
