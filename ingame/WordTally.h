#pragma once
// What one game saw of each word it showed, for the report that schedules the word's next review:
// times shown, spelled and missed, wrong tries, and the time from entering the bank to the first
// spelling (in game time, so a pause does not count).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct WordTally {
    struct Entry {
        std::int32_t id = 0;
        int shown = 0;
        int spelled = 0;
        // Left the bank unspelled (struck by lightning), or in it unspelled when the game ended.
        int missed = 0;
        int wrongTries = 0;
        std::optional<std::int64_t> spellMs;
        // When it last entered the bank, in game-clock ticks; nothing while it is not in the bank.
        std::optional<std::int64_t> enteredAt;
    };

    // In the order first shown.
    std::vector<Entry> entries;

    void Shown(std::int32_t id, std::int64_t nowTicks);
    void Spelled(std::int32_t id, std::int64_t nowTicks);
    // Left the bank without being spelled.
    void Missed(std::int32_t id);
    // A wrong entry while the word was in the bank, counted against the words it began.
    void WrongTry(std::int32_t id);
    // The game is over: the words still in the bank that were never spelled count a miss.
    void Close();
    const Entry* Find(std::int32_t id) const;

  private:
    Entry& At(std::int32_t id);
};
