// Percent-encoding by libcurl, so query values and form bodies are escaped the way the transport
// that sends them expects, with no table of our own.

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "platform/core/Http.h"

namespace kf {

std::string UrlEscape(const std::string& value) {
    std::string encoded;
    // curl_easy_escape takes an int length; longer texts go in pieces (escaping is per byte).
    constexpr std::size_t PIECE = 1u << 20;
    for (std::size_t at = 0; at < value.size(); at += PIECE) {
        const std::size_t length = std::min(PIECE, value.size() - at);
        // Since libcurl 7.82 the handle is not needed.
        std::unique_ptr<char, decltype(&curl_free)> piece(
            curl_easy_escape(nullptr, value.data() + at, static_cast<int>(length)), &curl_free);
        if (!piece) throw std::bad_alloc();
        encoded += piece.get();
    }
    return encoded;
}

}  // namespace kf
