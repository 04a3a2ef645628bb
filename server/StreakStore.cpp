/*
 * Keeps one row per player and local day, and counts a streak by walking those rows back from the
 * newest. Each call acquires its own connection, and the offset stored with a day lets a later
 * count work out "today" when the caller gives no zone.
 */
#include "StreakStore.h"

#include "LocalDay.h"

namespace kanafall::server {

void StreakStore::RecordPlay(int64_t playerId, int64_t day, int offsetMinutes) {
    auto connection = database.Acquire();
    connection
        .Prepare(
            "INSERT INTO play_days(player_id, local_day, utc_offset) VALUES(?1, ?2, ?3) "
            "ON CONFLICT(player_id, local_day) DO UPDATE SET utc_offset = excluded.utc_offset")
        .Bind(1, playerId)
        .Bind(2, day)
        .Bind(3, int64_t{offsetMinutes})
        .Run();
}

int64_t StreakStore::Current(int64_t playerId, int64_t unixSeconds, std::optional<int> offsetMinutes) {
    auto connection = database.Acquire();
    // Newest first; reading stops at the first gap, so a long-broken streak costs a row or two.
    auto days = connection.Prepare(
        "SELECT local_day, utc_offset FROM play_days WHERE player_id = ?1 ORDER BY local_day DESC");
    days.Bind(1, playerId);
    int64_t streak = 0;
    std::optional<int64_t> previous;
    while (days.Step()) {
        int64_t day = days.Int(0);
        if (!previous) {
            int offset = offsetMinutes.value_or(static_cast<int>(days.Int(1)));
            // With today 100, played days 99, 98 and 96 give 2: 99 is yesterday, 98 follows it, 96
            // is not 97. A newest day of 98 gives 0.
            if (day < LocalDay::At(unixSeconds, offset) - 1) break;
        } else if (day != *previous - 1) {
            break;
        }
        ++streak;
        previous = day;
    }
    // The loop may have stopped with rows unread.
    days.Reset();
    return streak;
}

}  // namespace kanafall::server
