// The libcurl transport against a real HTTPS server on 127.0.0.1.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "SilentListener.h"
#include "TestTlsServer.h"
#include "platform/core/Log.h"
#include "platform/curl/CurlHttpBackend.h"

namespace kf {
namespace {

using test::TestTlsServer;

// Sends requests through the backend's Start, Poll and Cancel and checks both ends of the
// exchange. The fixture owns a local TLS server, and each test builds a backend with its own
// limits and CA file. Run starts a request and polls until the completion with the matching id
// arrives; the test then compares the response with what the server recorded. Tests for stalled
// connections use a listener that never answers instead.
class CurlHttpBackendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        // Empties the error log, so a test that counts errors sees only its own.
        Log::TakeErrors();
    }
    void TearDown() override { Log::SetEcho(true); }

    // Polls as the frame loop would until the request completes; ten seconds is only a hang guard.
    static HttpResponse Run(HttpBackend& backend, const HttpRequest& request) {
        const HttpRequestId id = backend.Start(request);
        std::vector<HttpCompletion> completed;
        // A steady clock keeps the deadline right even if the system time is changed during a
        // test.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < giveUp) {
            backend.Poll(completed);
            for (auto& completion : completed) {
                // Completions are matched by id, because one backend can have several requests
                // under way and the list may hold another request's result.
                if (completion.id == id) return completion.response;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // ADD_FAILURE records the failure without returning, so it works in a function that
        // returns a value. The request is then cancelled so that it does not linger in the
        // backend, and the caller gets a default response.
        ADD_FAILURE() << "request never completed: " << request.url;
        backend.Cancel(id);
        return {};
    }

    // Only the body cap varies; the timeouts keep the defaults of HttpLimits.
    static HttpLimits Limits(std::size_t maxBodyBytes = 16u * 1024u * 1024u) {
        HttpLimits limits;
        limits.maxBodyBytes = maxBodyBytes;
        return limits;
    }

    // Each test gets a new fixture and so a new server, which is why its request count starts at
    // zero. As a member it also outlives the backends, which are local to the test bodies.
    TestTlsServer server;
};

TEST_F(CurlHttpBackendTest, FormPostArrivesAsFieldsWithItsContentType) {
    CurlHttpBackend backend(Limits(), TestTlsServer::CaFile());
    // The values contain a space, "&", "=", "+" and "%", which would split or change the fields if
    // sent unescaped. An empty value must arrive as a field too.
    const HttpResponse response = Run(
        backend, HttpRequest::PostForm(
                     server.Url("/echo"),
                     {{"user name", "Aki Tanaka"}, {"kana", "かな"}, {"odd", "a&b=c+d%e"}, {"empty", ""}}));
    ASSERT_FALSE(response.connectionError) << response.error;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "ok");

    const auto received = server.Received();
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(
        httplib::Params({{"user name", "Aki Tanaka"}, {"kana", "かな"}, {"odd", "a&b=c+d%e"}, {"empty", ""}}),
        received.params);
    const auto type = received.headers.find("Content-Type");
    ASSERT_NE(type, received.headers.end());
    EXPECT_EQ(type->second, "application/x-www-form-urlencoded");
}

// Bodies over a megabyte are where libcurl would hold back for "Expect: 100-continue".
TEST_F(CurlHttpBackendTest, RawBodyGoesChunkedOrWithItsLengthAndHeadersArrive) {
    struct Case {
        const char* name;
        bool chunked;
        std::size_t size;
        std::string contentType;
    };
    // The large size is 1536 * 1024 = 1572864 bytes. The empty chunked case checks that a body of
    // no bytes is still announced as chunked.
    const Case cases[] = {
        {"small chunked", true, 40, "application/json"},
        {"small with length", false, 40, "application/json"},
        {"large chunked", true, 1536 * 1024, "application/octet-stream"},
        {"large with length", false, 1536 * 1024, "application/octet-stream"},
        {"no content type", false, 10, ""},
        {"empty chunked", true, 0, "text/plain"},
    };
    CurlHttpBackend backend(Limits(), TestTlsServer::CaFile());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body(c.size, '\0');
        // The repeating alphabet makes lost or reordered pieces show up when the bodies are
        // compared.
        for (std::size_t i = 0; i < body.size(); ++i)
            body[i] = static_cast<char>('a' + i % 26);
        HttpRequest request = HttpRequest::PostRaw(server.Url("/echo"), body, c.contentType);
        request.chunkedTransfer = c.chunked;
        request.headers = {{"X-Kanafall-Token", "t0ken"}, {"Authorization", "Bearer abc"}};
        // One server handles all the cases, so the count is compared with its value before the
        // request; exactly one more means that nothing was sent twice.
        const int before = server.Received().count;

        const HttpResponse response = Run(backend, request);
        ASSERT_FALSE(response.connectionError) << response.error;
        EXPECT_EQ(response.status, 200);

        const auto received = server.Received();
        EXPECT_EQ(received.count, before + 1);
        EXPECT_EQ(received.body, body);
        // Returns nullopt for a missing header, which keeps it apart from a header that is present
        // but empty.
        const auto header = [&](const char* name) -> std::optional<std::string> {
            const auto found = received.headers.find(name);
            if (found == received.headers.end()) return std::nullopt;
            return found->second;
        };
        EXPECT_EQ(header("X-Kanafall-Token"), "t0ken");
        EXPECT_EQ(header("Authorization"), "Bearer abc");
        EXPECT_EQ(header("Expect"), std::nullopt);
        // libcurl adds a form content type to a POST by default, so with none requested the header
        // has to be absent rather than merely different.
        if (c.contentType.empty()) {
            EXPECT_EQ(header("Content-Type"), std::nullopt);
        } else {
            EXPECT_EQ(header("Content-Type"), c.contentType);
        }
        // A body is framed either by chunks or by its length, so exactly one of the two headers
        // may be present.
        if (c.chunked) {
            EXPECT_EQ(header("Transfer-Encoding"), "chunked");
            EXPECT_EQ(header("Content-Length"), std::nullopt);
        } else {
            EXPECT_EQ(header("Transfer-Encoding"), std::nullopt);
            EXPECT_EQ(header("Content-Length"), std::to_string(c.size));
        }
    }
}

TEST_F(CurlHttpBackendTest, ResponseBodyIsReadWholeUpToTheCap) {
    struct Case {
        const char* path;
        std::size_t cap;
        bool connectionError;
        long status;
        std::size_t size;
    };
    const Case cases[] = {
        {"/bytes/300000", 300000, false, 200, 300000},  // exactly at the cap is fine
        {"/bytes/300001", 300000, true, 0, 0},          // announced length over the cap
        {"/chunked/300001", 300000, true, 0, 0},        // no length announced, cut while reading
        {"/chunked/2500", 300000, false, 200, 2500},
        {"/missing", 300000, false, 404, 0},  // an error status is an answer, not a failed connection
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The cap is given at construction, so each case needs its own backend.
        CurlHttpBackend backend(Limits(c.cap), TestTlsServer::CaFile());
        const HttpResponse response = Run(backend, HttpRequest::Get(server.Url(c.path)));
        EXPECT_EQ(response.connectionError, c.connectionError) << response.error;
        // Going over the cap fails the whole response: 300001 bytes against 300000 give status 0
        // and an empty body, not the first 300000 bytes.
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.error.empty(), !c.connectionError);
        EXPECT_EQ(response.body.size(), c.size);
        EXPECT_EQ(backend.InFlight(), 0u);
    }
}

// A refused certificate is told apart from no network, so the player can be told which it was.
TEST_F(CurlHttpBackendTest, CertificateIsRefusedUnlessTheCaIsTrusted) {
    {
        // With no CA file given, the test server's certificate cannot be verified. The handshake
        // fails before any HTTP is exchanged, hence status 0 and no body.
        CurlHttpBackend systemOnly(Limits());
        const HttpResponse response = Run(systemOnly, HttpRequest::Get(server.Url("/hello")));
        EXPECT_TRUE(response.connectionError);
        EXPECT_TRUE(response.certificateUntrusted) << response.error;
        EXPECT_EQ(response.status, 0);
        EXPECT_TRUE(response.body.empty());
        EXPECT_FALSE(response.error.empty());
    }
    {
        CurlHttpBackend missingCa(Limits(), "/nonexistent/kanafall-ca.pem");
        // The constructor logs the unusable CA path once and still yields a working backend.
        // Verification stays on, so the request below is refused rather than sent unchecked.
        EXPECT_EQ(Log::TakeErrors().size(), 1u);
        const HttpResponse response = Run(missingCa, HttpRequest::Get(server.Url("/hello")));
        EXPECT_TRUE(response.connectionError);
        EXPECT_TRUE(response.certificateUntrusted) << response.error;
    }
    {
        CurlHttpBackend withCa(Limits(), TestTlsServer::CaFile());
        const HttpResponse response = Run(withCa, HttpRequest::Get(server.Url("/hello")));
        EXPECT_FALSE(response.connectionError) << response.error;
        EXPECT_FALSE(response.certificateUntrusted);
        EXPECT_EQ(response.body, "hello there");
        EXPECT_EQ(response.contentType, "text/plain");
    }
    // The /hello request answered just above leaves this at zero as well, so the count does not
    // include that path.
    EXPECT_EQ(server.Received().count, 0);
}

TEST_F(CurlHttpBackendTest, ServerThatNeverAnswersTimesOutAsAFailedConnection) {
    test::SilentListener silent;
    HttpLimits limits;
    // At 0.3 seconds the backend's own timeout fires long before Run gives up after ten.
    limits.connectTimeoutSeconds = 0.3;
    limits.totalTimeoutSeconds = 0.3;
    CurlHttpBackend backend(limits, TestTlsServer::CaFile());
    // With https the wait is in the TLS handshake; with http there is no handshake, so it is for
    // the answer itself. Both must end the same way.
    for (const char* scheme : {"https", "http"}) {
        SCOPED_TRACE(scheme);
        const HttpResponse response = Run(
            backend,
            HttpRequest::Get(std::string(scheme) + "://127.0.0.1:" + std::to_string(silent.Port()) + "/"));
        EXPECT_TRUE(response.connectionError);
        EXPECT_EQ(response.status, 0);
        EXPECT_TRUE(response.body.empty());
        EXPECT_NE(response.error.find("timed out"), std::string::npos) << response.error;
        // A handshake that stalls is not a refused certificate, so the flag stays false.
        EXPECT_FALSE(response.certificateUntrusted);
    }
}

TEST_F(CurlHttpBackendTest, CancelledRequestNeverCompletes) {
    test::SilentListener silent;
    CurlHttpBackend backend(Limits(), TestTlsServer::CaFile());
    const HttpRequestId stalled =
        backend.Start(HttpRequest::Get("https://127.0.0.1:" + std::to_string(silent.Port()) + "/"));
    std::vector<HttpCompletion> completed;
    // Nothing has answered, so the request is still in flight after this poll. Cancel then has to
    // drop it at once, with no further poll.
    backend.Poll(completed);
    EXPECT_EQ(backend.InFlight(), 1u);
    backend.Cancel(stalled);
    EXPECT_EQ(backend.InFlight(), 0u);

    // Another request still goes through, and the cancelled one never shows up beside it.
    const HttpResponse response = Run(backend, HttpRequest::Get(server.Url("/hello")));
    EXPECT_EQ(response.body, "hello there");
    // Run collects into a list of its own, so this poll looks for a late completion of the
    // cancelled request.
    backend.Poll(completed);
    for (const auto& completion : completed)
        EXPECT_NE(completion.id, stalled);
}

TEST_F(CurlHttpBackendTest, RequestsThatCannotBeSentSafelyFailWithoutReachingTheServer) {
    CurlHttpBackend backend(Limits(), TestTlsServer::CaFile());
    HttpRequest injected = HttpRequest::Get(server.Url("/echo"));
    // The line break would end this header and start a second one chosen by the value. The content
    // type below tries the same through another field.
    injected.headers = {{"X-Name", "a\r\nX-Injected: 1"}};
    HttpRequest badType = HttpRequest::PostRaw(server.Url("/echo"), "{}", "text/plain\r\nX-Injected: 1");
    HttpRequest put = HttpRequest::Get(server.Url("/echo"));
    put.method = "PUT";
    HttpRequest ftp = HttpRequest::Get("ftp://127.0.0.1/file");
    // Refusals arrive as ordinary completions, so Start still gives an id that Run can wait for.
    for (const auto* request : {&injected, &badType, &put, &ftp}) {
        const HttpResponse response = Run(backend, *request);
        EXPECT_TRUE(response.connectionError);
        EXPECT_FALSE(response.error.empty());
    }
    // Requests to /echo are counted when they arrive, so zero shows that the two with line breaks
    // and the PUT were stopped before being sent.
    EXPECT_EQ(server.Received().count, 0);
}

}  // namespace
}  // namespace kf
