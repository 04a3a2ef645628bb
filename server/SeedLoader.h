#pragma once

#include <filesystem>

#include "Database.h"

namespace kanafall::server {

// Loads the starter catalogue from the seed folder (decks.json plus one CSV per deck). Decks are
// known by their seed key, so loading twice adds nothing.
class SeedLoader {
  public:
    // The seed folder of the source tree this binary was built from.
    static std::filesystem::path DefaultDirectory();
    // Returns how many decks were added; throws std::runtime_error naming the file on bad data.
    static int Load(Database& database, const std::filesystem::path& directory);
};

}  // namespace kanafall::server
