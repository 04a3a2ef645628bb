#include "LocalDay.h"

#include <charconv>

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
    if (ec != std::errc() || end != digits.data() + digits.size() || value > MAX_OFFSET_MINUTES)
        return std::nullopt;
    return negative ? -value : value;
}

int64_t LocalDay::At(int64_t unixSeconds, int offsetMinutes) {
    int64_t local = unixSeconds + int64_t{offsetMinutes} * 60;
    // Rounded down, also before 1970.
    int64_t day = local / SECONDS_PER_DAY;
    if (local % SECONDS_PER_DAY < 0) --day;
    return day;
}

}  // namespace kanafall::server
