#pragma once
// A misbehaving HTTP server on 127.0.0.1: every request it reads is answered by the fault it was
// told to play, from a clean answer with a chosen status to a connection that is never answered.
// Plain HTTP, one thread, one connection at a time (the game sends one request at a time); one
// fault speaks TLS with a certificate nobody trusts. Given a forwarder, it is a proxy in front of a
// real server: the requests the fault is not for (or every request, with Act::Forward) get the
// forwarder's answer.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace net_test {

class FaultServer {
  public:
    enum class Act {
        Answer,                // the status and body, with their Content-Length
        NeverAnswer,           // reads the request and keeps the connection open, silent
        HeadersThenStall,      // the status line and headers (a length of the whole body), then silence
        CutMidBody,            // headers announcing the whole body, half of it, then the connection closes
        EndlessBody,           // a body with no length that does not stop until the client hangs up
        UntrustedCertificate,  // a TLS handshake with a self-signed certificate (ask over https)
        Forward,               // the forwarder's answer
    };
    struct Play {
        Act act = Act::Answer;
        int status = 200;
        std::string contentType = "application/json";
        std::string body;
        // When set, only requests whose request line holds it get this play; the others are
        // forwarded.
        std::string only;
    };
    struct Received {
        std::string method;
        std::string target;  // "/game/played?x=1"
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
    };
    // Gives the answer (Act::Answer) to a request that is forwarded.
    using Forwarder = std::function<Play(const Received&)>;

    FaultServer();
    ~FaultServer();
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    // A port on which nothing listens: the connection is refused.
    static int ClosedPort();

    int Port() const { return port; }
    void SetPlay(Play next);
    void SetForwarder(Forwarder forward);
    // The request lines ("GET /game/profile.json") read so far, oldest first.
    std::vector<std::string> Requests() const;
    // Closes every held connection (those of NeverAnswer and HeadersThenStall).
    void DropHeld();

  private:
    void Run();
    void Serve(int connection);

    int listener = -1;
    int port = 0;
    int wake[2] = {-1, -1};
    std::atomic<bool> stopping{false};
    mutable std::mutex mutex;
    Play play;
    Forwarder forwarder;
    std::vector<std::string> requests;
    std::vector<int> held;
    void* tls = nullptr;  // the TLS context of UntrustedCertificate, made at start
    std::thread thread;
};

}  // namespace net_test
