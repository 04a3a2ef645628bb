// Building requests: query values and form bodies are escaped by libcurl; form fields keep their order.

#include <gtest/gtest.h>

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
