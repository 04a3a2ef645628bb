/*
 * Turns a seed folder into decks in the database. Load parses decks.json and passes over entries
 * whose key the database already has. For each other entry it reads the CSV file, paints a cover
 * and gives both to DeckImporter. Entries are handled one at a time in manifest order, so by the
 * time a bad entry throws, the good ones before it have already gone to the importer.
 */
#include "SeedLoader.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "CoverPainter.h"
#include "CsvDeckReader.h"
#include "DeckImporter.h"
#include "Files.h"

namespace kanafall::server {

std::filesystem::path SeedLoader::DefaultDirectory() {
    return KANAFALL_SEED_DIR;
}

int SeedLoader::Load(Database& database, const std::filesystem::path& directory) {
    auto manifestFile = directory / "decks.json";
    nlohmann::json manifest;
    try {
        manifest = nlohmann::json::parse(ReadWholeFile(manifestFile));
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(manifestFile.string() + ": " + e.what());
    }
    // An object at the top level would also parse and could be iterated, so the shape is checked
    // before the loop.
    if (!manifest.is_array()) throw std::runtime_error(manifestFile.string() + ": expected a list of decks");
    int added = 0;
    for (const auto& entry : manifest) {
        DeckImporter::DeckInfo deck;
        std::string wordsFile;
        std::vector<std::string> colours;
        // Required keys are read with at(), which throws when they are missing. Optional ones use
        // value() with a default, but a wrong type still throws. Either way the message gets the
        // manifest's path.
        try {
            deck.seed_key = entry.at("key").get<std::string>();
            deck.name = entry.at("name").get<std::string>();
            deck.nativeName = entry.value("nativeName", "");
            deck.author = entry.value("author", "");
            deck.type = entry.at("type").get<std::string>();
            deck.categories = entry.value("categories", std::vector<std::string>{});
            deck.starter = entry.value("starter", false);
            wordsFile = entry.at("words").get<std::string>();
            colours = entry.value("colours", std::vector<std::string>{});
        } catch (const nlohmann::json::exception& e) {
            throw std::runtime_error(manifestFile.string() + ": " + e.what());
        }
        // This test comes before the CSV is opened, so a deck already loaded costs one lookup and
        // its words file is not read again.
        if (DeckImporter::FindBySeedKey(database, deck.seed_key)) continue;
        if (wordsFile.find('/') != std::string::npos || wordsFile.find("..") != std::string::npos) {
            throw std::runtime_error(manifestFile.string() + ": words file must be a plain name");
        }
        auto csvFile = directory / wordsFile;
        auto result = CsvDeckReader::Read(ReadWholeFile(csvFile));
        if (!result.errors.empty()) {
            std::string message = csvFile.string() + ":";
            for (const auto& error : result.errors)
                message += "\n  " + error;
            throw std::runtime_error(message);
        }
        // The colours derived from the name are the default. They stay unless the entry lists
        // exactly two colours, so a list of one or three is ignored, while a pair that does not
        // parse stops the load.
        auto [top, bottom] = CoverPainter::ColoursFor(deck.name);
        if (colours.size() == 2 &&
            !(CoverPainter::ParseColour(colours[0], top) && CoverPainter::ParseColour(colours[1], bottom))) {
            throw std::runtime_error(manifestFile.string() + ": colours of " + deck.seed_key +
                                     " must be #rrggbb");
        }
        deck.cover = CoverPainter::Paint(top, bottom, deck.seed_key);
        DeckImporter::Import(database, deck, result.rows);
        ++added;
    }
    return added;
}

}  // namespace kanafall::server
