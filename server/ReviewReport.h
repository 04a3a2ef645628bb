#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ReviewStore.h"

namespace kanafall::server {

// The body of a game's report of the words it showed (POST /game/reviews), read without trust.
struct ReviewReport {
    // The game's own id for the report, so a report sent twice is applied once.
    std::string report;
    // The day the game ended on, in the player's zone ("2027-01-04"), as a LocalDay number.
    int64_t day = 0;
    std::optional<int> utcOffset;
    // One entry per word; a word listed twice is read as one entry with both counts.
    std::vector<ReviewStore::WordOutcome> words;

    static constexpr size_t MAX_REPORT_ID_BYTES = 64;
    static constexpr size_t MAX_WORDS = 500;
    static constexpr int64_t MAX_COUNT = 100000;
    static constexpr int64_t MAX_SPELL_MS = 24LL * 3600 * 1000;
    static constexpr int MAX_NESTING = 8;

    // Nothing for a body that is not such a report: not a JSON object, a member missing or of
    // another type, a count out of range, a date that is not one, arrays and objects nested more
    // than MAX_NESTING deep.
    static std::optional<ReviewReport> Read(std::string_view body);
    // A LocalDay number as "2027-01-04".
    static std::string FormatDay(int64_t day);
};

}  // namespace kanafall::server
