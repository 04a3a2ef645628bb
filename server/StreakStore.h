#pragma once

#include <cstdint>
#include <optional>

#include "Database.h"

namespace kanafall::server {

// The days on which each player finished a game (LocalDay numbers, in the player's own zone),
// and the streak they make.
class StreakStore {
  public:
    explicit StreakStore(Database& database) : database(database) {}

    // Marks `day` as played; a second play on the same day changes nothing but the offset kept.
    void RecordPlay(int64_t playerId, int64_t day, int offsetMinutes);
    // The days played one after another up to today, or up to yesterday while today has not been
    // played yet; 0 once a whole day has gone by without a game. "Today" is the day at
    // `unixSeconds` in the zone given, else in the zone of the player's latest play. A played day
    // past today (the player has since moved west) counts as today.
    int64_t Current(int64_t playerId, int64_t unixSeconds, std::optional<int> offsetMinutes);

  private:
    Database& database;
};

}  // namespace kanafall::server
