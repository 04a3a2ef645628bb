#pragma once
// A real HTTPS server on 127.0.0.1 for the HTTP tests, with a throwaway CA and a certificate for
// 127.0.0.1 made by the openssl tool when the first test needs them.

#include <httplib.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace kf::test {

struct ReceivedRequest {
    std::string method;
    std::string path;
    httplib::Headers headers;
    httplib::Params params;  // form fields, as the server decoded them
    std::string body;
    int count = 0;  // how many requests reached a recording route
};

class TestTlsServer {
  public:
    // Routes: GET /hello; GET and POST /echo (recorded); GET /bytes/<n> with a Content-Length;
    // GET /chunked/<n> without one.
    TestTlsServer();
    ~TestTlsServer();
    TestTlsServer(const TestTlsServer&) = delete;
    TestTlsServer& operator=(const TestTlsServer&) = delete;

    std::string Url(const std::string& path) const;
    ReceivedRequest Received() const;

    // The CA that signed the server's certificate (PEM).
    static std::string CaFile();

  private:
    httplib::SSLServer server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    ReceivedRequest received;
};

}  // namespace kf::test
