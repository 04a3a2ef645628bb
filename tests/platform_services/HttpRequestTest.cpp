// Building requests: query values and form bodies are escaped byte for byte as libcurl escapes
// them; form fields keep their order.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Http.h"

namespace kf {
namespace {

TEST(HttpRequestTest, ValuesArePercentEncoded) {
    // The kana row shows that escaping works on UTF-8 bytes, not characters: two characters of
    // three bytes each become six escapes. The row of raw bytes passes its length, 4, because the
    // literal begins with a NUL that would otherwise end the string at once and leave nothing to
    // escape.
    const std::pair<std::string, std::string> cases[] = {
        {"plain-._~AZaz09", "plain-._~AZaz09"},
        {"two words", "two%20words"},
        {"a&b=c #", "a%26b%3Dc%20%23"},
        {"a+b&c=d%e/f?g#h", "a%2Bb%26c%3Dd%25e%2Ff%3Fg%23h"},
        {"かな", "%E3%81%8B%E3%81%AA"},
        {std::string("\0\n\x7f\xff", 4), "%00%0A%7F%FF"},
        {"", ""},
    };
    for (const auto& [raw, encoded] : cases)
        EXPECT_EQ(UrlEscape(raw), encoded) << raw;
}

// Query values and form bodies read as libcurl would have escaped them: the very
// same text for every byte and for multi-byte text.
TEST(HttpRequestTest, EscapingMatchesLibcurlByteForByte) {
    std::vector<std::string> inputs = {
        "",
        "plain",
        "two words",
        "a&b=c #?/:@!$'()*+,;%",
        "かな カナ 漢字",
        "naïve café",
        "😀",
        std::string("\xE3\x81", 2),  // UTF-8 cut short
        "~-._ ~~",
        "100%",
        "line\r\nbreak\ttab",
    };
    std::string everyByte;
    for (int b = 0; b < 256; ++b) {
        inputs.push_back(std::string(1, static_cast<char>(b)));
        everyByte += static_cast<char>(b);
    }
    inputs.push_back(everyByte);
    for (const std::string& raw : inputs) {
        std::unique_ptr<char, decltype(&curl_free)> expected(
            curl_easy_escape(nullptr, raw.data(), static_cast<int>(raw.size())), &curl_free);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(UrlEscape(raw), expected.get()) << "input of " << raw.size() << " bytes: " << raw;
    }
}

TEST(HttpRequestTest, FormBodyKeepsTheFieldsInTheGivenOrder) {
    const HttpRequest request = HttpRequest::PostForm(
        "https://127.0.0.1/game/login", {{"username", "aki"}, {"password", "p&ss word"}, {"a", ""}});
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, "https://127.0.0.1/game/login");
    EXPECT_EQ(request.contentType, "application/x-www-form-urlencoded");
    // A space becomes %20 here, not the plus sign often seen in form bodies, and an empty field
    // still keeps its name and equals sign.
    EXPECT_EQ(request.body, "username=aki&password=p%26ss%20word&a=");

    const HttpRequest get = HttpRequest::Get("https://127.0.0.1/game/decks");
    EXPECT_EQ(get.method, "GET");
    EXPECT_TRUE(get.body.empty());
}

}  // namespace
}  // namespace kf
