/*
 * Plays a chosen fault to each HTTP client that connects on loopback. A background thread waits in
 * Run for a connection or a stop signal and hands each connection to Serve, which copies the
 * current play, reads and records the request, then answers, stalls, cuts the body or forwards.
 * The mutex guards the play, the forwarder, the recorded requests and the held connections, which
 * the test's thread and the server's thread share. A play must be set before the client connects
 * to be sure of applying to that request.
 */
#include "tests/net/FaultServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace net_test {
namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// Binding to port 0 lets the kernel pick a free port, so the number has to be read back from the
// socket.
int BoundPort(int socket) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("getsockname failed");
    return ntohs(address.sin_port);
}

// False once the peer is gone.
bool SendAll(int connection, std::string_view bytes) {
    while (!bytes.empty()) {
        // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise SIGPIPE
        // and by default end the whole process; here it is just a failed send.
        const ssize_t sent = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        // send may take only part of the bytes, so the loop goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// The request's head and as much of its body as its Content-Length names; a client that sends
// nothing for two seconds has given up.
std::string ReadRequest(int connection) {
    std::string data;
    // npos is the largest size, so the loop keeps reading until the end of the head gives the real
    // total.
    std::size_t wanted = std::string::npos;
    char buffer[4096];
    while (data.size() < wanted) {
        pollfd p{connection, POLLIN, 0};
        // The two seconds are for each wait, not for the whole request. On a time-out or a closed
        // peer the caller gets whatever has arrived, possibly an empty string.
        if (::poll(&p, 1, 2000) <= 0) break;
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        data.append(buffer, static_cast<std::size_t>(got));
        const std::size_t headEnd = data.find("\r\n\r\n");
        if (wanted == std::string::npos && headEnd != std::string::npos) {
            std::size_t length = 0;
            const std::size_t at = data.find("Content-Length: ");
            // A match past the head's end belongs to the body and does not count; with no length
            // the request ends at its blank line.
            if (at != std::string::npos && at < headEnd)
                length = std::strtoul(data.c_str() + at + 16, nullptr, 10);
            // For "POST /a HTTP/1.1" and "Content-Length: 5", the head ends at 35, so 35 + 4 + 5 =
            // 44 bytes are wanted.
            wanted = headEnd + 4 + length;
        }
    }
    return data;
}

FaultServer::Received Parse(const std::string& request) {
    FaultServer::Received received;
    const std::size_t headEnd = request.find("\r\n\r\n");
    const std::string head = request.substr(0, headEnd);
    if (headEnd != std::string::npos) received.body = request.substr(headEnd + 4);
    std::size_t lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const std::size_t space = line.find(' ');
    received.method = line.substr(0, space);
    // In "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so the target starts at 4 and is 10 - 3
    // - 1 = 6 characters long.
    received.target = line.substr(space + 1, line.find(' ', space + 1) - space - 1);
    while (lineEnd != std::string::npos) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string header =
            head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const std::size_t colon = header.find(':');
        // lineEnd has already moved on, so skipping a line without a colon cannot loop forever.
        if (colon == std::string::npos) continue;
        const std::size_t value = header.find_first_not_of(' ', colon + 1);
        received.headers.emplace_back(header.substr(0, colon),
                                      value == std::string::npos ? "" : header.substr(value));
    }
    return received;
}

const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// A context with a fresh self-signed certificate for 127.0.0.1: no client trusts its issuer.
SSL_CTX* SelfSignedContext() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    bool made = key && cert && context;
    if (made) {
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same name, and the key signs its own certificate, which makes
        // it self-signed.
        X509_set_issuer_name(cert, name);
        made = X509_sign(cert, key, EVP_sha256()) > 0 && SSL_CTX_use_certificate(context, cert) == 1 &&
               SSL_CTX_use_PrivateKey(context, key) == 1;
    }
    // The context holds its own references to the certificate and key, so these are released on
    // success and failure alike; the free calls accept null.
    X509_free(cert);
    EVP_PKEY_free(key);
    if (!made) {
        SSL_CTX_free(context);
        throw std::runtime_error("cannot make a self-signed certificate");
    }
    return context;
}

}  // namespace

FaultServer::FaultServer() {
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    const sockaddr_in address = Loopback(0);
    if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0 || ::pipe(wake) != 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port = BoundPort(listener);
    tls = SelfSignedContext();
    // Started last, because Run and Serve use the listener, the pipe and the TLS context.
    thread = std::thread([this] { Run(); });
}

FaultServer::~FaultServer() {
    // Set before the byte is written, so that the thread, once woken from poll, finds it true and
    // returns.
    stopping = true;
    const char byte = 0;
    (void)!::write(wake[1], &byte, 1);
    // The descriptors and the TLS context may go only after the thread has ended, since it uses
    // them until then. After the join no connection can be added to the held ones either.
    thread.join();
    DropHeld();
    ::close(listener);
    ::close(wake[0]);
    ::close(wake[1]);
    SSL_CTX_free(static_cast<SSL_CTX*>(tls));
}

int FaultServer::ClosedPort() {
    // Bound and never listened on: nothing accepts, and no other test can take the port meanwhile.
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(0);
    if (socket < 0 || ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot bind on 127.0.0.1");
    static std::vector<int> kept;  // open until the process ends
    kept.push_back(socket);
    return BoundPort(socket);
}

// A connection already being served keeps the play it copied at its start.
void FaultServer::SetPlay(Play next) {
    std::lock_guard lock(mutex);
    play = std::move(next);
}

void FaultServer::SetForwarder(Forwarder forward) {
    std::lock_guard lock(mutex);
    forwarder = std::move(forward);
}

std::vector<std::string> FaultServer::Requests() const {
    std::lock_guard lock(mutex);
    return requests;
}

// A connection held after this call stays open until the next call or the destructor.
void FaultServer::DropHeld() {
    std::lock_guard lock(mutex);
    for (int connection : held)
        ::close(connection);
    held.clear();
}

void FaultServer::Run() {
    while (!stopping) {
        pollfd p[2] = {{listener, POLLIN, 0}, {wake[0], POLLIN, 0}};
        // Waits without a time limit; the pipe is what ends it at shutdown. After an interrupted
        // poll the revents are still zero, so the loop just comes round again.
        if (::poll(p, 2, -1) < 0 && errno != EINTR) return;
        if (stopping) return;
        if (p[0].revents & POLLIN) {
            const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            // Runs on this same thread, so further clients wait in the listen queue until it
            // returns.
            if (connection >= 0) Serve(connection);
        }
    }
}

void FaultServer::Serve(int connection) {
    Play now;
    Forwarder forward;
    {
        std::lock_guard lock(mutex);
        now = play;
    }
    if (now.act == Act::UntrustedCertificate) {
        // The client refuses the certificate during the handshake, so no request ever arrives.
        const timeval limit{2, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        if (SSL* session = SSL_new(static_cast<SSL_CTX*>(tls))) {
            SSL_set_fd(session, connection);
            (void)SSL_accept(session);
            // SSL_set_fd leaves the socket's ownership with the caller, so freeing the session
            // does not close the connection.
            SSL_free(session);
        }
        ::close(connection);
        return;
    }
    const std::string request = ReadRequest(connection);
    {
        std::lock_guard lock(mutex);
        forward = forwarder;
        // Keeps "GET /game/profile.json" out of "GET /game/profile.json HTTP/1.1". It is recorded
        // before any answer is sent, so a client that has its answer finds the request listed.
        const std::size_t lineEnd = request.find(" HTTP/");
        requests.push_back(request.substr(0, lineEnd));
        if (!now.only.empty() && requests.back().find(now.only) == std::string::npos) now.act = Act::Forward;
    }
    // Outside the lock: the real server may take its time.
    if (now.act == Act::Forward)
        now = forward ? forward(Parse(request)) : Play{Act::Answer, 502, "text/plain", ""};
    // Built after forwarding, which replaces the whole play, status and content type included.
    // Content-Length is left out because each act decides whether to announce one.
    std::string head = "HTTP/1.1 " + std::to_string(now.status) + " " + Reason(now.status) +
                       "\r\nContent-Type: " + now.contentType + "\r\nConnection: close\r\n";
    const auto hold = [&] {
        std::lock_guard lock(mutex);
        held.push_back(connection);
    };
    switch (now.act) {
        case Act::Forward:  // with no forwarder's answer: an empty one
        case Act::Answer:
            SendAll(connection,
                    head + "Content-Length: " + std::to_string(now.body.size()) + "\r\n\r\n" + now.body);
            break;
        case Act::NeverAnswer:
            // Returning here skips the close at the end; the connection now belongs to the held
            // list.
            return hold();
        case Act::HeadersThenStall:
            SendAll(connection, head + "Content-Length: " + std::to_string(now.body.size()) + "\r\n\r\n");
            return hold();
        case Act::CutMidBody:
            // A body of 10 bytes is announced as 10 and 5 are sent. An empty body leaves nothing
            // to cut, so the client sees a complete answer.
            SendAll(connection, head + "Content-Length: " + std::to_string(now.body.size()) + "\r\n\r\n" +
                                    now.body.substr(0, now.body.size() / 2));
            break;
        case Act::EndlessBody: {
            // With neither a length nor chunked encoding, the body lasts until the connection
            // closes, so the client cannot tell where it ends.
            if (!SendAll(connection, head + "\r\n")) break;
            const std::string chunk(64 * 1024, ' ');
            // Ends when a send fails because the client hung up, or when the destructor sets
            // stopping between two chunks.
            while (!stopping && SendAll(connection, chunk)) {
            }
            break;
        }
        case Act::UntrustedCertificate:
            break;  // answered above
    }
    ::close(connection);
}

}  // namespace net_test
