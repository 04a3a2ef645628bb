#pragma once
// The word lists of the last games, kept in the data folder so that a game can still start when
// the server cannot be reached ("Play offline" on the connection error). Each list is the whole
// words answer as it came, under the key of what was asked: "group/<id>", "subdeck/<id>" or
// "random". The newest list comes first; a list fetched again moves to the front.
//
// The file is written whole each time (JsonFile: mode 0600, atomic). With no data folder
// (settings kept in memory) nothing is kept.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class WordListCache {
  public:
    static constexpr std::size_t MAX_LISTS = 10;
    // A longer answer is not kept: ten such lists already make a file the game reads at once.
    static constexpr std::size_t MAX_LIST_BYTES = 256 * 1024;
    // The oldest lists go until the file fits.
    static constexpr std::size_t MAX_FILE_BYTES = 1024 * 1024;
    static constexpr const char* FILE_NAME = "word_lists.json";

    explicit WordListCache(const std::filesystem::path& dataDir);

    // The key of the list a game asks for: a selected group wins over random play, which wins
    // over the selected subdeck (as the word request's address is chosen).
    static std::string KeyFor(bool groupSelected, bool randomPlay, int groupId, int subdeckId);
    // The key for the game about to start, from the player's selection.
    static std::string SelectedKey();

    // One kept list: what was asked, the answer, and what the offline library calls it (the
    // deck's name, or empty in a file written before lists had names).
    struct Entry {
        std::string key;
        std::string body;
        std::string title;
    };

    void Remember(const std::string& key, const std::string& body, const std::string& title = "") const;
    std::optional<std::string> Find(const std::string& key) const;
    // Newest first.
    std::vector<std::string> Keys() const;
    std::vector<Entry> Lists() const { return Load(); }
    // The name of the list for the selection now, as the offline library shows it.
    static std::string SelectedTitle();

  private:
    std::vector<Entry> Load() const;
    void Store(std::vector<Entry> entries) const;

    std::filesystem::path file;
};
