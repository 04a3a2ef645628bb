#pragma once

#include <openssl/ssl.h>

#include <chrono>
#include <string>

namespace kanafall::test {

// A client connection that sends exactly the bytes it is given, over TLS (checked against the
// server's CA) or plain TCP, from a chosen loopback source address: for requests no HTTP library
// would send, and for clients that are slow, idle or half-closed on purpose.
class RawConnection {
  public:
    // Connects to 127.0.0.1:port from `source` (any 127.x.y.z); caFile empty means plain TCP
    // without a handshake.
    RawConnection(int port, const std::string& caFile, const std::string& source = "127.0.0.1",
                  bool handshake = true);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Connected() const { return connected; }
    bool Send(const std::string& bytes);
    // Ends our sending side (TCP half-close); the connection can still read.
    void ShutdownSending();
    // Closes as a well-behaved TLS client does, saying so first (close_notify), or as a plain one.
    void Close();
    // Reads until the server closes, `until` appears in what was read, or the time is up.
    std::string Read(std::chrono::milliseconds limit, const std::string& until = "");
    // True when the server has closed the connection (seen within `limit`).
    bool ClosedWithin(std::chrono::milliseconds limit);

  private:
    int fd = -1;
    SSL_CTX* ctx = nullptr;
    SSL* ssl = nullptr;
    bool connected = false;
    bool closed = false;
};

}  // namespace kanafall::test
