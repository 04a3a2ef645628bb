#pragma once
// Stored settings: string, int and float values by key in one file private to the player.
// Every write is durable before the setter returns, so a kill at any moment leaves the old value
// or the new one, never a broken store.

#include <filesystem>
#include <map>
#include <string>
#include <variant>

namespace kf {

class PrefsStore {
  public:
    using Entry = std::variant<std::string, int, float>;

    // Opens (or starts) the store at `file`. A file that cannot be read as a store is renamed
    // aside with a ".damaged-<time>" suffix, logged, and the store starts empty. An empty path
    // keeps the settings in memory only (tests, tools).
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
    void Save();  // temp file, fsync, rename, fsync of the folder

    std::filesystem::path file;
    std::map<std::string, Entry> entries;
};

}  // namespace kf
