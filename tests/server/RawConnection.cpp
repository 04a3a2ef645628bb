/*
 * Drives a socket by hand so that a test decides which bytes go out and when the connection ends.
 * The constructor binds the source address, connects and, if asked, completes a verified TLS
 * handshake; Connected() tells whether all of that worked. Send and Read then go through OpenSSL
 * when there is a TLS session and straight to the socket otherwise. Once Read has seen the end of
 * the stream, `closed` stays set and later reads return at once.
 */
#include "RawConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kanafall::test {

RawConnection::RawConnection(int port, const std::string& caFile, const std::string& source, bool handshake) {
    // Writing to a connection the server has closed is part of these tests, not a reason to die.
    ::signal(SIGPIPE, SIG_IGN);
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Each early return leaves `connected` false, and the destructor still closes whatever
    // descriptor was opened.
    if (fd < 0) return;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return;
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) return;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Bounds a blocking receive at ten seconds, including those inside the TLS handshake, which
    // has no deadline of its own.
    timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // With a CA file but no handshake, the client sits on a TLS port in plain TCP and never starts
    // the handshake.
    if (caFile.empty() || !handshake) {
        connected = true;
        return;
    }
    ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_load_verify_locations(ctx, caFile.c_str(), nullptr);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    SSL_set1_host(ssl, "127.0.0.1");
    connected = SSL_connect(ssl) == 1;
}

RawConnection::~RawConnection() {
    if (ssl != nullptr) SSL_free(ssl);
    if (ctx != nullptr) SSL_CTX_free(ctx);
    // SSL_set_fd leaves ownership of the descriptor with the caller, so SSL_free does not close
    // it.
    if (fd >= 0) ::close(fd);
}

void RawConnection::Close() {
    if (ssl != nullptr) SSL_shutdown(ssl);
    if (fd >= 0) ::close(fd);
    // Keeps the destructor from closing the same number again, which might by then belong to
    // another descriptor.
    fd = -1;
    connected = false;
}

bool RawConnection::Send(const std::string& bytes) {
    if (!connected) return false;
    if (ssl != nullptr)
        return SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

void RawConnection::ShutdownSending() {
    ::shutdown(fd, SHUT_WR);
}

std::string RawConnection::Read(std::chrono::milliseconds limit, const std::string& until) {
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!closed) {
        if (!until.empty() && text.find(until) != std::string::npos) break;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        // Bytes OpenSSL has already decrypted no longer show on the socket, so polling then could
        // wait the full time with data at hand.
        if (ssl == nullptr || SSL_pending(ssl) == 0) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        }
        char buffer[16384];
        int n = ssl != nullptr ? SSL_read(ssl, buffer, sizeof buffer)
                               : static_cast<int>(::recv(fd, buffer, sizeof buffer, 0));
        if (n <= 0) {
            closed = true;
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

// With no text to look for, Read ends only at the close or the deadline; whatever arrives
// meanwhile is dropped.
bool RawConnection::ClosedWithin(std::chrono::milliseconds limit) {
    Read(limit);
    return closed;
}

}  // namespace kanafall::test
