#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "HttpMessage.h"

namespace kanafall::server {

// The server's HTTP/1.1 layer, over TLS or plain TCP: a few I/O threads serve every connection
// (none is given a thread of its own), each connection has deadlines and size limits from its
// first byte, and kept-alive connections serve any number of requests.
class HttpServer {
  public:
    struct Settings {
        std::string host = "127.0.0.1";
        int port = 8443;
        // Empty for plain HTTP.
        std::string certFile;
        std::string keyFile;
        size_t ioThreads = 2;
        // From the first byte of a request to the end of its headers (and of the TLS handshake).
        std::chrono::milliseconds headerTimeout{10000};
        // A kept-alive connection waiting for its next request.
        std::chrono::milliseconds idleTimeout{30000};
        // Reading a body, or writing an answer.
        std::chrono::milliseconds transferTimeout{30000};
        size_t maxHeaderBytes = 16 * 1024;
        size_t maxHeaderCount = 100;
        uint64_t maxBody = 1024 * 1024;
        size_t maxConnections = 4096;
        size_t maxConnectionsPerClient = 128;
        // Load balancers in front of us: their connections are not capped per client, and the
        // last X-Forwarded-For address they add is the client of the request (for throttling
        // and logs). Nobody else's X-Forwarded-For is believed.
        std::vector<std::string> trustedProxies;
    };
    using Handler = std::function<void(const HttpRequest&, Reply)>;
    // The answer to a request refused before it reached the handler (400, 413, 431).
    using Refusal = std::function<HttpResponse(int httpStatus)>;

    // A certificate or key that cannot be used; the message names the file and the reason.
    class TlsError : public std::runtime_error {
      public:
        using std::runtime_error::runtime_error;
    };
    // The address cannot be listened on (in use, or not ours).
    class ListenError : public std::runtime_error {
      public:
        using std::runtime_error::runtime_error;
    };

    HttpServer(Settings settings, Handler handler, Refusal refusal);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds (never sharing the port with another process) and listens; returns the port.
    int Listen();
    // Serves until Stop(); the calling thread is one of the I/O threads.
    void Run();
    // From any thread, also before Run(), which then returns at once.
    void Stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace kanafall::server
