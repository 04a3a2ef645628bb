#pragma once
// Reports of games' words that the server has not stored yet, kept in the data folder
// (review_queue.json, beside the queued score saves, written the same way: PrivateFile, mode 0600,
// atomic) until it does. A report is written here before it is sent and taken out once the server
// stored it or refused it for good; the server applies a report's id once, so one sent twice
// changes nothing. Each names the player by the e-mail of its login and goes only under that
// login. With no data folder nothing is kept.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

struct QueuedReport {
    std::string id;
    std::string email;
    // The report's JSON body, dated with the game's own day and zone.
    std::string body;

    bool operator==(const QueuedReport&) const = default;
};

class ReviewQueue {
  public:
    // The server takes a report up to a week old; the oldest go beyond this many.
    static constexpr std::size_t MAX_REPORTS = 40;
    static constexpr std::size_t MAX_FILE_BYTES = 512 * 1024;
    static constexpr const char* FILE_NAME = "review_queue.json";

    explicit ReviewQueue(const std::filesystem::path& dataDir);

    bool Keeps() const { return !file.empty(); }
    void Add(const QueuedReport& report) const;
    void Answered(const std::string& id) const;
    // Oldest first.
    std::vector<QueuedReport> Reports() const;

  private:
    void Store(const std::vector<QueuedReport>& reports) const;
    std::filesystem::path file;
};
