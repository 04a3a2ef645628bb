#include "platform/core/NumberText.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kf {

namespace {

// The decimal point printf and strtod use in the current C locale ("." unless a caller changed it).
char DecimalPoint() {
    const char* point = std::localeconv()->decimal_point;
    return point && point[0] ? point[0] : '.';
}

}  // namespace

NumberTextResult WriteShortestScientificPortable(char* first, char* last, double d) {
    const char point = DecimalPoint();
    char text[40];
    int length = 0;
    // 17 significant digits always read back the same; fewer often do, and the first count that
    // does is the shortest (each count is rounded correctly by printf, so the closest of its length).
    for (int digits = 1; digits <= 17; ++digits) {
        length = std::snprintf(text, sizeof text, "%.*e", digits - 1, d);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof text)
            return {first, std::errc::value_too_large};
        if (std::strtod(text, nullptr) == d) break;
    }
    if (length > last - first) return {last, std::errc::value_too_large};
    for (int i = 0; i < length; ++i)
        first[i] = text[i] == point ? '.' : text[i];
    return {first + length, std::errc()};
}

NumberTextResult ReadDoublePortable(const char* first, const char* last, double& value) {
    // strtod reads more than from_chars does: keep it to what from_chars reads.
    const char* p = first;
    if (p != last && *p == '-') ++p;
    if (p == last || !((*p >= '0' && *p <= '9') || *p == '.')) return {first, std::errc::invalid_argument};
    std::string text(first, last);
    const char point = DecimalPoint();
    if (point != '.')
        for (char& c : text)
            if (c == '.') c = point;
    char* end = nullptr;
    errno = 0;
    const double read = std::strtod(text.c_str(), &end);
    const std::size_t used = static_cast<std::size_t>(end - text.c_str());
    if (used == 0) return {first, std::errc::invalid_argument};
    // A subnormal result is a value (strtod flags it inexact); only overflow and underflow to
    // zero are out of range, as from_chars has it.
    if (errno == ERANGE && (std::isinf(read) || read == 0.0))
        return {first + used, std::errc::result_out_of_range};
    value = read;
    return {first + used, std::errc()};
}

#if defined(__cpp_lib_to_chars)

NumberTextResult WriteShortestScientific(char* first, char* last, double d) {
    const auto [end, ec] = std::to_chars(first, last, d, std::chars_format::scientific);
    return {end, ec};
}

NumberTextResult ReadDouble(const char* first, const char* last, double& value) {
    const auto [end, ec] = std::from_chars(first, last, value);
    return {end, ec};
}

#else

NumberTextResult WriteShortestScientific(char* first, char* last, double d) {
    return WriteShortestScientificPortable(first, last, d);
}

NumberTextResult ReadDouble(const char* first, const char* last, double& value) {
    return ReadDoublePortable(first, last, value);
}

#endif

}  // namespace kf
