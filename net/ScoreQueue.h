#pragma once
// Score saves the server has not answered yet, kept in the data folder until it does. A save is
// written here before it is sent and taken out once the server has answered it, so a failed
// connection, a screen left before the answer or a killed game loses nothing: the save goes
// again at the next request that the server answers. The server keeps a group's best score, so
// a save that was sent twice changes nothing.
//
// One save per player and group: a second one keeps the higher score. Each save names the
// player by the e-mail of the login that made it and is only sent under that login. The file is
// written whole each time (PrivateFile: mode 0600, atomic). With no data folder nothing is kept.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

struct QueuedScore {
    int groupId = 0;
    int score = 0;
    std::string email;

    bool operator==(const QueuedScore&) const = default;
};

class ScoreQueue {
  public:
    // The oldest saves go beyond this many (a player with that many unsent bests has been
    // offline for a long time).
    static constexpr std::size_t MAX_SAVES = 100;
    static constexpr std::size_t MAX_FILE_BYTES = 64 * 1024;
    static constexpr const char* FILE_NAME = "score_queue.json";

    explicit ScoreQueue(const std::filesystem::path& dataDir);

    bool Keeps() const { return !file.empty(); }
    // Queues the save; a waiting save of the same player and group keeps the higher score and
    // its place.
    void Add(const QueuedScore& save) const;
    // Takes the save out once the server answered it; a higher score queued for that group
    // meanwhile stays.
    void Answered(const QueuedScore& save) const;
    // Oldest first.
    std::vector<QueuedScore> Saves() const;

  private:
    void Store(const std::vector<QueuedScore>& saves) const;

    std::filesystem::path file;
};
