#pragma once
// Stored settings: string, int and float values by key in one file private to the player.
// Every write is durable before the setter returns, so a kill at any moment leaves the old value
// or the new one, never a broken store.

#include <filesystem>
#include <map>
#include <string>
#include <variant>

#include "platform/core/Value.h"

namespace kf {

class PrefsStore {
  public:
    using Entry = std::variant<std::string, int, float>;

    // Opens (or starts) the store at `file`. A file that is not a JSON object is renamed aside
    // with a ".damaged-<time>" suffix, logged, and the store starts empty. In a file that is one,
    // an entry that cannot be read (damaged, or of a type a later version writes) is logged by
    // key and kept aside: the getters do not see it, every other entry is read, and it is written
    // back unchanged until the game stores a value under its key. An empty path keeps the
    // settings in memory only (tests, tools).
    explicit PrefsStore(std::filesystem::path file);

    std::string GetString(const std::string& key, const std::string& fallback = "") const;
    int GetInt(const std::string& key, int fallback = 0) const;
    float GetFloat(const std::string& key, float fallback = 0.0f) const;
    bool HasKey(const std::string& key) const;

    void SetString(const std::string& key, const std::string& value);
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void DeleteKey(const std::string& key);
    void DeleteAll();

    const std::map<std::string, Entry>& Entries() const { return entries; }
    const std::filesystem::path& File() const { return file; }

  private:
    void Changed(const std::string& key);
    void Save();  // temp file, fsync, rename, fsync of the folder

    std::filesystem::path file;
    std::map<std::string, Entry> entries;
    // Entries written back as they were read: those that could not be read, and readable ones
    // with members beyond "t" and "v" that this version does not write.
    std::map<std::string, Value> kept;
};

}  // namespace kf
