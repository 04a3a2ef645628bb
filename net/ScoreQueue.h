#pragma once
// Score saves and days played that the server has not stored yet, kept in the data folder until
// it does. Each is written here before it is sent and taken out once the server has stored it or
// refused it for good, so a failed connection, an answer that is not the server's, a screen left
// before the answer or a killed game loses nothing: it goes again later. The server keeps a
// group's best score and a day once, so one sent twice changes nothing.
//
// One save per player and group (a second one keeps the higher score) and one day per player and
// date. Each names the player by the e-mail of the login that made it and is only sent under that
// player's login. Each carries the player's local date and zone at the end of its game, so a day
// played offline counts as that day. The file is written whole each time (JsonFile: mode 0600,
// atomic). When it cannot be written (the name taken by a folder, a read-only folder), what it
// would hold is kept in memory for the rest of the run and every later change tries the file
// again. With no data folder nothing is kept.

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct QueuedScore {
    int groupId = 0;
    int score = 0;
    std::string email;
    // "2027-01-03" in the player's zone when the game ended, and that zone's minutes ahead of
    // UTC; an empty date for a save kept by a game that did not write one.
    std::string date;
    int utcOffset = 0;

    bool operator==(const QueuedScore&) const = default;
};

struct QueuedDay {
    std::string date;
    int utcOffset = 0;
    std::string email;

    bool operator==(const QueuedDay&) const = default;
};

class ScoreQueue {
  public:
    // The oldest saves go beyond this many (a player with that many unsent bests has been
    // offline for a long time).
    static constexpr std::size_t MAX_SAVES = 100;
    // The server takes a day up to a week old, so a month of days is plenty.
    static constexpr std::size_t MAX_DAYS = 31;
    static constexpr std::size_t MAX_FILE_BYTES = 64 * 1024;
    static constexpr const char* FILE_NAME = "score_queue.json";

    explicit ScoreQueue(const std::filesystem::path& dataDir);

    bool Keeps() const { return !file.empty(); }
    // Queues the save; a waiting save of the same player and group keeps the higher score and
    // its place (and takes the later game's date when the score is the new one's).
    void Add(const QueuedScore& save) const;
    // Takes the save out once the server stored or refused it; a higher score queued for that
    // group meanwhile stays.
    void Answered(const QueuedScore& save) const;
    // Oldest first.
    std::vector<QueuedScore> Saves() const;

    // Queues a day played; the same day of the same player once.
    void AddDay(const QueuedDay& day) const;
    void DayAnswered(const QueuedDay& day) const;
    std::vector<QueuedDay> Days() const;
    // No save and no day waits, whoever's (one read of the file).
    bool Empty() const;

    // False while the file cannot be written and the queue lives in memory only.
    bool OnDisk() const;
    // True the first time it is asked for this file while it is in memory only: the player is
    // told once a run.
    bool TellPlayerNotKept() const;
    // Tries the file again with what is kept in memory; true once it is on disk.
    bool RetryWrite() const;
    // The server said this login token has ended: nothing waiting is sent with it again this run
    // (the player's next login sends it). Kept in memory only.
    void LoginEndedFor(const std::string& token) const;
    bool HasLoginEnded(const std::string& token) const;

  private:
    struct Contents {
        std::vector<QueuedScore> saves;
        std::vector<QueuedDay> days;
    };
    // What the run knows of a file beyond its contents: whether it could not be written (and
    // what it holds then), whether the player was told, and the login that has ended.
    struct RunState {
        bool inMemory = false;
        bool told = false;
        Contents contents;
        std::string endedToken;
    };
    Contents Load() const;
    void Store(const Contents& contents) const;
    static std::string Text(const Contents& contents);
    static std::map<std::filesystem::path, RunState>& Memory();

    std::filesystem::path file;
};
