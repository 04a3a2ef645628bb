#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kanafall::server {

// A player's calendar day, counted in whole days since 1970-01-01 in the player's own time zone.
// The zone travels as the offset from UTC in minutes (east positive: 540 in Japan, -300 in New
// York in winter) that the player's device has at the moment it sends a request, so summer time
// needs no table here: a day is always taken at the moment it is played.
class LocalDay {
  public:
    // The widest offsets in use are UTC-12 and UTC+14.
    static constexpr int MAX_OFFSET_MINUTES = 14 * 60;

    // "540", "+540", "-300": at most four decimal digits with an optional sign, within
    // ±MAX_OFFSET_MINUTES. Nothing for anything else (spaces, fractions, "9h", "Asia/Tokyo").
    static std::optional<int> ParseOffset(std::string_view text);
    // The day that `unixSeconds` falls on at `offsetMinutes` from UTC.
    static int64_t At(int64_t unixSeconds, int offsetMinutes);
    // "2027-01-03" (exactly that form, a date that exists, years 1970 to 9999) as a day number.
    static std::optional<int64_t> ParseDate(std::string_view text);
};

}  // namespace kanafall::server
