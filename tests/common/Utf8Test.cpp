// The one UTF-8 codec of the game and the server: what it takes as a character, what it refuses,
// and that every code point it writes reads back as itself.

#include "common/Utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(Utf8, DecodeTakesWellFormedSequencesAndRefusesTheRest) {
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t length;  // 0: refused
        std::uint32_t cp;
    };
    // Accepted rows hold exactly one character, so `length` is also their byte count; refused rows
    // have bytes but length 0. The IsValid check below rests on both.
    const Case cases[] = {
        {"ASCII", "A", 1, 0x41},
        {"NUL is a character", std::string(1, '\0'), 1, 0},
        {"smallest two-byte", "\xC2\x80", 2, 0x80},
        {"hiragana", "か", 3, 0x304B},
        {"last before the surrogates", "\xED\x9F\xBF", 3, 0xD7FF},
        {"first after the surrogates", "\xEE\x80\x80", 3, 0xE000},
        {"emoji", "\xF0\x9F\x98\x80", 4, 0x1F600},
        {"largest code point", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        {"overlong slash", "\xC0\xAF", 0, 0},
        {"overlong three-byte", "\xE0\x80\xAF", 0, 0},
        {"overlong four-byte", "\xF0\x80\x80\xAF", 0, 0},
        {"a surrogate", "\xED\xA0\x80", 0, 0},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
        {"a lone continuation byte", "\x80", 0, 0},
        {"cut short", "\xE3\x81", 0, 0},
        {"a continuation missing inside", "\xE3\x41\x8B", 0, 0},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", 0, 0},
        {"0xFF", "\xFF", 0, 0},
    };
    for (const Case& c : cases) {
        // Starts as a value that is no code point, so a decode that forgot to write it fails even
        // for NUL, whose expected value is 0.
        std::uint32_t cp = 0xFFFFFFFF;
        EXPECT_EQ(kf::Utf8::Decode(c.bytes, 0, cp), c.length) << c.what;
        if (c.length) {
            EXPECT_EQ(cp, c.cp) << c.what;
        }
        // For the hiragana row 3 == 3 asks for valid; for the cut-short row 0 == 2 asks for
        // invalid.
        EXPECT_EQ(kf::Utf8::IsValid(c.bytes), c.length == c.bytes.size()) << c.what;
    }
}

TEST(Utf8, EveryCodePointWrittenReadsBackAsItself) {
    for (std::uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // Surrogates have no UTF-8 form.
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        std::string text = "x";
        kf::Utf8::Append(cp, text);
        std::uint32_t back = 0;
        // Decoding starts behind the "x", so a nonzero offset is covered too. U+304B makes the
        // text 4 bytes long and must decode as 3.
        ASSERT_EQ(kf::Utf8::Decode(text, 1, back), text.size() - 1) << std::hex << cp;
        ASSERT_EQ(back, cp);
    }
}

TEST(Utf8, BrokenBytesReadAsReplacementCharacters) {
    // The literals are split because a "b" right after \xFF would be read as another hex digit.
    // Each broken byte gets its own U+FFFD: the cut-short E3 81 gives two.
    EXPECT_EQ(kf::Utf8::Sanitize("a\xFF"
                                 "b\xE3\x81"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(kf::Utf8::Sanitize("ラーメン"), "ラーメン");
}

}  // namespace
