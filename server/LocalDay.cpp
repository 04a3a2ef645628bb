/*
 * Turns a zone offset, a Unix time and a date string into plain integers for counting days. The
 * two parsers refuse text outside their narrow formats with nullopt instead of correcting it, and
 * no function keeps state. At() and ParseDate() count from the same origin, so their day numbers
 * can be compared directly.
 */
#include "LocalDay.h"

#include <charconv>
#include <chrono>

namespace kanafall::server {

namespace {

constexpr int64_t SECONDS_PER_DAY = 86400;

}  // namespace

std::optional<int> LocalDay::ParseOffset(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // At most four digits ("0840"): enough for any offset, and no long run of zeros to read.
    if (digits.empty() || digits.size() > 4 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Four digits can still exceed the limit: "0840" passes and "0841" is refused. The sign is
    // applied afterwards, so one comparison bounds both directions.
    if (ec != std::errc() || end != digits.data() + digits.size() || value > MAX_OFFSET_MINUTES)
        return std::nullopt;
    return negative ? -value : value;
}

int64_t LocalDay::At(int64_t unixSeconds, int offsetMinutes) {
    int64_t local = unixSeconds + int64_t{offsetMinutes} * 60;
    // Rounded down, also before 1970.
    int64_t day = local / SECONDS_PER_DAY;
    // Division truncates toward zero: -1 gives day 0 with remainder -1, corrected to -1, while
    // -86400 leaves no remainder and is already -1.
    if (local % SECONDS_PER_DAY < 0) --day;
    return day;
}

std::optional<int64_t> LocalDay::ParseDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const auto number = [&text](std::size_t at, std::size_t length) -> std::optional<int> {
        std::string_view digits = text.substr(at, length);
        // On its own, from_chars would accept "-1" and read "1x" as 1.
        if (digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
        int value = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return value;
    };
    auto year = number(0, 4);
    auto month = number(5, 2);
    auto day = number(8, 2);
    if (!year || !month || !day || *year < 1970) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(*year),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    // Refuses dates such as 2027-02-29 or month 13.
    if (!date.ok()) return std::nullopt;
    return std::chrono::sys_days(date).time_since_epoch().count();
}

}  // namespace kanafall::server
