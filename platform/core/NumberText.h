#pragma once
// Floating-point numbers to and from text, independent of the locale: the shortest digits that
// read back as the same double, and JSON's number text read as a double. The standard library's
// to_chars / from_chars do it where the library has them for floating point; elsewhere (the
// browser build's library has them for integers only) snprintf and strtod in the C locale do,
// with each written number checked to read back the same.

#include <system_error>

namespace kf {

struct NumberTextResult {
    const char* ptr;  // one past the last character used (read or written)
    std::errc ec;     // std::errc() on success
};

// `d` (finite) in scientific notation with the fewest digits that read back as `d`: "1e+00",
// "-1.2345e+06", "5e-324". Fails with value_too_large when the buffer is too small (32 chars
// always do).
NumberTextResult WriteShortestScientific(char* first, char* last, double d);
// Reads the number text [first, last) (no leading space or '+', no hex, no inf or nan), as
// std::from_chars does: a value too large or too small for a double reads as
// result_out_of_range with `value` unchanged; text that is no number as invalid_argument.
NumberTextResult ReadDouble(const char* first, const char* last, double& value);

// The portable way both take where the library has no floating-point to_chars / from_chars,
// built everywhere so that the desktop tests check it against the library's.
NumberTextResult WriteShortestScientificPortable(char* first, char* last, double d);
NumberTextResult ReadDoublePortable(const char* first, const char* last, double& value);

}  // namespace kf
