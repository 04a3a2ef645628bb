// Number text without floating-point to_chars / from_chars (the browser build's library has
// none) gives what the library's give: the same shortest digits and the same readings.

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/core/NumberText.h"

namespace kf {
namespace {

// Runs one of the writers over a 40-byte buffer and builds the string from the buffer's start to
// the returned end pointer, so the writer need not add a terminating zero. The longest shortest
// form of a double, such as -2.2250738585072014e-308, takes 24 characters.
std::string Written(NumberTextResult (*write)(char*, char*, double), double d) {
    char buf[40];
    const NumberTextResult r = write(buf, buf + sizeof buf, d);
    EXPECT_EQ(r.ec, std::errc()) << d;
    return std::string(buf, static_cast<std::size_t>(r.ptr - buf));
}

// The reference text: to_chars given a format but no precision writes the fewest digits that read
// back as the same double.
std::string Library(double d) {
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    return std::string(buf, r.ptr);
}

TEST(NumberTextTest, WritesTheShortestDigitsTheLibraryWrites) {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  0.1,
                                  1.0 / 3.0,
                                  2.0 / 3.0,
                                  1e21,
                                  1e-7,
                                  123456.789,
                                  -9.87654321e-5,
                                  5e-324,
                                  2.2250738585072014e-308,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min(),
                                  0.30000000000000004,
                                  9007199254740993.0,
                                  1.5,
                                  100.0};
    // The seed is fixed and the standard fixes this generator's sequence, so a value that fails
    // once fails again on the next run.
    std::mt19937_64 bits(7);
    // Random bit patterns spread over all exponents, which random values from a range would not.
    // Patterns that are infinite or not a number are skipped, and the 18 values above count
    // towards the 20000.
    while (values.size() < 20000) {
        const double d = std::bit_cast<double>(bits());
        if (std::isfinite(d)) values.push_back(d);
    }
    for (double d : values) {
        const std::string ours = Written(WriteShortestScientificPortable, d);
        // The bit pattern names the failing value exactly, where a streamed double would be
        // rounded to six digits.
        ASSERT_EQ(ours, Library(d)) << std::bit_cast<std::uint64_t>(d);
        EXPECT_EQ(Written(WriteShortestScientific, d), ours);
        double back = 0;
        ReadDoublePortable(ours.data(), ours.data() + ours.size(), back);
        // Bits are compared because 0.0 == -0.0 holds, so a lost minus sign would pass a plain
        // comparison.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(d)) << ours;
    }
    // 0.125 is written as 1.25e-01, eight characters, so four bytes cannot hold it.
    char small[4];
    EXPECT_EQ(WriteShortestScientificPortable(small, small + sizeof small, 0.125).ec,
              std::errc::value_too_large);
}

TEST(NumberTextTest, ReadsAsTheLibraryReadsOutOfRangeAndBadTextIncluded) {
    const char* texts[] = {"0",
                           "-0",
                           "0.1",
                           "-12.5e3",
                           "1E-2",
                           "123456789012345678901234567890",
                           "4.9e-324",
                           "2e-324",
                           "1e-400",
                           "-1e-400",
                           "2.2250738585072011e-308",
                           "1.7976931348623157e308",
                           "1.7976931348623159e308",
                           "1e400",
                           "-1e400",
                           "0.30000000000000004",
                           "12abc",
                           "1e",
                           "abc",
                           "-",
                           ""};
    for (const std::string text : texts) {
        SCOPED_TRACE(text);
        // Both sides start from the same odd value, so the comparison of bits below also shows
        // when only one reader stores something on failure.
        double ours = 42.0;
        double library = 42.0;
        const NumberTextResult r = ReadDoublePortable(text.data(), text.data() + text.size(), ours);
        const auto l = std::from_chars(text.data(), text.data() + text.size(), library);
        EXPECT_EQ(r.ec, l.ec);
        // Compares how many characters were used: for "12abc" reading stops after 2, for "1e"
        // after 1, as the exponent has no digits.
        EXPECT_EQ(r.ptr - text.data(), l.ptr - text.data());
        EXPECT_EQ(std::bit_cast<std::uint64_t>(ours), std::bit_cast<std::uint64_t>(library));
        // ReadDouble is held only to the library's error code here.
        double core = 42.0;
        EXPECT_EQ(ReadDouble(text.data(), text.data() + text.size(), core).ec, l.ec);
    }
}

}  // namespace
}  // namespace kf
