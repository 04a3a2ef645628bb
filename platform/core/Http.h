#pragma once
// The game's HTTP client: requests start at once and complete between frames on the frame thread.
// Game code waits for an answer with `co_await kf::Http::Send(request)` inside a routine.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kf {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;
    HttpHeaders headers;
    std::string body;         // sent as is for POST
    std::string contentType;  // Content-Type of the body; empty sends none
    // When false the body goes with a Content-Length header instead of chunked transfer.
    bool chunkedTransfer = true;

    static HttpRequest Get(std::string url);
    // A POST of URL-encoded form fields ("application/x-www-form-urlencoded"), each name and
    // value escaped by UrlEscape.
    static HttpRequest PostForm(std::string url,
                                const std::vector<std::pair<std::string, std::string>>& fields);
    // A POST of a raw body with its content type.
    static HttpRequest PostRaw(std::string url, std::string body, std::string contentType);
};

// Percent-encodes one query value, form field name or form value as libcurl does: every byte but
// A-Z a-z 0-9 - . _ ~ becomes %XX (a space is %20), so "a&b=c #" stays one value.
std::string UrlEscape(const std::string& value);

struct HttpResponse {
    // True when no answer arrived: no connection, TLS failure, time-out or an answer over the size cap.
    bool connectionError = false;
    long status = 0;    // HTTP status, 0 on a connection error
    std::string body;   // the whole body, bytes as received
    std::string error;  // a short reason for the developer log on connection errors
    // With connectionError: the server's certificate was not trusted (unknown issuer, expired,
    // or made out to another name), as opposed to no network.
    bool certificateUntrusted = false;
    // With connectionError: the game stopped waiting for the answer (HttpWait::Stop).
    bool stopped = false;
    std::string contentType;  // the answer's Content-Type, empty when it named none
};

using HttpRequestId = std::uint64_t;

struct HttpCompletion {
    HttpRequestId id = 0;
    HttpResponse response;
};

// What a transport provides: libcurl in the game, fakes in tests.
class HttpBackend {
  public:
    virtual ~HttpBackend() = default;
    // Starts a request; never blocks. Ids are unique and never 0.
    virtual HttpRequestId Start(const HttpRequest& request) = 0;
    // Drops a request; its completion is never delivered.
    virtual void Cancel(HttpRequestId id) = 0;
    // Moves finished requests into `completed`; never blocks.
    virtual void Poll(std::vector<HttpCompletion>& completed) = 0;
    virtual std::size_t InFlight() const = 0;
};

struct HttpLimits {
    double connectTimeoutSeconds = 10.0;
    double totalTimeoutSeconds = 30.0;
    std::size_t maxBodyBytes = 16u * 1024u * 1024u;
};

}  // namespace kf
