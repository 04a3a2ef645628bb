// The only file that includes Boost.Beast and Asio: they are heavy to compile, so nothing else
// sees them.
#include "HttpServer.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "AccountRules.h"
#include "Log.h"

namespace kanafall::server {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

// Upper limit on the whole wait in LingeringClose(), however much the client still sends.
constexpr std::chrono::milliseconds LINGER{2000};
constexpr size_t READ_CHUNK = 4096;

// Takes the oldest entry of this thread's OpenSSL error queue and drops the rest, so that the next
// failure does not report a leftover.
std::string OpenSslReason() {
    unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return "unknown reason";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// Relies on Utf8Length() giving npos for bytes that are not valid UTF-8.
bool IsText(std::string_view text) {
    return AccountRules::Utf8Length(text) != std::string_view::npos;
}

// Splits the request target into the decoded path and the decoded query values.
void ParseTarget(std::string_view target, HttpRequest& request) {
    request.target = std::string(target);
    size_t question = target.find('?');
    request.path = FormCodec::Decode(target.substr(0, question), false);
    if (question == std::string_view::npos) return;
    request.query = FormCodec::ParseUrlEncoded(target.substr(question + 1));
    for (const auto& [name, value] : request.query) {
        if (!IsText(name) || !IsText(value)) request.queryIsText = false;
    }
}

// An address in its plain form: IPv4 clients of a dual-stack socket come as ::ffff:a.b.c.d.
std::string PlainAddress(asio::ip::address address) {
    // Without this, one client could be counted under two keys, and an IPv4 entry in
    // trustedProxies would not match its mapped form.
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    return address.to_string();
}

// The client a trusted proxy names: the last address of its last X-Forwarded-For header (the
// one it added; those before come from the client and prove nothing). The proxy itself when
// there is none or it is not an address.
template <typename Message>
std::string ForwardedClient(const Message& message, const std::string& proxy) {
    std::string_view last;
    // No break on a match: a later header of the same name replaces an earlier one.
    for (const auto& field : message) {
        if (beast::iequals(field.name_string(), "X-Forwarded-For")) last = field.value();
    }
    // With "a, b" this leaves " b", which the loops below trim to "b". Without a comma the whole
    // value is kept.
    if (size_t comma = last.rfind(','); comma != std::string_view::npos) last = last.substr(comma + 1);
    while (!last.empty() && (last.front() == ' ' || last.front() == '\t'))
        last.remove_prefix(1);
    while (!last.empty() && (last.back() == ' ' || last.back() == '\t'))
        last.remove_suffix(1);
    beast::error_code ec;
    // An empty text is no address either, so a missing header also ends here with ec set and
    // yields the proxy. Parsing brings the address to one spelling, as a key for limits needs.
    auto address = asio::ip::make_address(std::string(last), ec);
    return ec ? proxy : PlainAddress(address);
}

// A request the parser refused: which answer it gets.
std::optional<int> RefusalFor(const beast::error_code& ec) {
    if (ec == http::error::header_limit) return 431;
    if (ec == http::error::body_limit) return 413;
    // Other errors of the HTTP parser, such as a malformed request line, get 400. An end of stream
    // or a message cut short is left out because the client has stopped sending; these, like
    // time-outs and socket errors, give nullopt, and Fail() just closes.
    if (&ec.category() == &http::make_error_code(http::error::body_limit).category() &&
        ec != http::error::end_of_stream && ec != http::error::partial_message) {
        return 400;
    }
    return std::nullopt;
}

}  // namespace

struct HttpServer::Impl {
    // The settings parameter has been moved from by the time the contexts are made, hence
    // this->settings, which is declared, and so initialised, before them. With ioThreads at 0
    // there is still one context, which the acceptor and the retry timer need.
    Impl(Settings settings, Handler handler, Refusal refusal)
        : settings(std::move(settings)),
          handler(std::move(handler)),
          refusal(std::move(refusal)),
          contexts(MakeContexts(std::max<size_t>(1, this->settings.ioThreads))),
          acceptor(*contexts[0]),
          retryAccept(*contexts[0]) {
        // run() returns as soon as its context has no work, which could end an I/O thread before
        // its first connection. The guards keep it going until Stop().
        for (auto& context : contexts)
            keepRunning.push_back(asio::make_work_guard(*context));
    }

    // One io_context per I/O thread: a connection lives on one thread, so its handlers never
    // wait for a lock or wake another thread.
    static std::vector<std::unique_ptr<asio::io_context>> MakeContexts(size_t count) {
        std::vector<std::unique_ptr<asio::io_context>> made;
        for (size_t i = 0; i < count; ++i)
            made.push_back(std::make_unique<asio::io_context>(1));
        return made;
    }

    template <bool Tls>
    class Session;

    void LoadTls();
    void Accept();
    void OnAccept(beast::error_code ec, tcp::socket socket);
    bool Admit(const std::string& client);
    bool IsTrustedProxy(const std::string& client) const;
    void Release(const std::string& client);
    void CountRefusedConnection(const std::string& client, const char* why);

    // Sessions still queued in the io_contexts count themselves out when they go, so the counts
    // and the TLS context are declared before (and outlive) them.
    Settings settings;
    Handler handler;
    Refusal refusal;
    // Guards open, openByClient, refusedConnections and lastRefusalLog: a session may end on
    // another thread than the one that accepts.
    std::mutex clientsMutex;
    size_t open = 0;
    // Release() erases an entry that reaches zero, so the map does not keep growing with past
    // addresses.
    std::unordered_map<std::string, size_t> openByClient;
    uint64_t refusedConnections = 0;
    std::chrono::steady_clock::time_point lastRefusalLog{};
    // Set only when a certificate is configured; OnAccept() picks the kind of session by it.
    std::optional<ssl::context> tls;
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
    // Needs no lock: Accept() runs only on contexts[0], whether posted by Run(), called by
    // OnAccept() or started by the retry timer.
    size_t nextContext = 0;
    tcp::acceptor acceptor;
    asio::steady_timer retryAccept;
};

template <bool Tls>
class HttpServer::Impl::Session : public std::enable_shared_from_this<Session<Tls>> {
  public:
    using Stream = std::conditional_t<Tls, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;

    Session(Impl& server, tcp::socket socket, std::string client)
        : server(server), stream(MakeStream(server, std::move(socket))), client(std::move(client)) {}
    ~Session() { server.Release(client); }

    // The session must already be owned by a shared_ptr, since shared_from_this() throws
    // otherwise.
    void Start() {
        if constexpr (Tls) {
            Lowest().expires_after(server.settings.headerTimeout);
            stream.async_handshake(ssl::stream_base::server,
                                   [self = this->shared_from_this()](beast::error_code ec) {
                                       if (ec) return self->Close();
                                       self->WaitForRequest(true);
                                   });
        } else {
            WaitForRequest(true);
        }
    }

  private:
    static Stream MakeStream(Impl& server, tcp::socket socket) {
        if constexpr (Tls) {
            return Stream(std::move(socket), *server.tls);
        } else {
            return Stream(std::move(socket));
        }
    }

    // The TCP layer, below TLS if there is any. Deadlines are set here, and one that expires makes
    // the pending operation finish with an error.
    beast::tcp_stream& Lowest() { return beast::get_lowest_layer(stream); }

    // Waits for the first byte of a request: a kept-alive connection may idle longer than a
    // request may take to arrive once it has begun.
    void WaitForRequest(bool first) {
        // A parser reads one message only, so each request gets a new one with its limits set
        // again.
        parser.emplace();
        parser->header_limit(static_cast<std::uint32_t>(server.settings.maxHeaderBytes));
        parser->body_limit(server.settings.maxBody);
        // What the log shows for a request refused before its header could be parsed.
        method = "-";
        path = "-";
        // Bytes read past the last request, as from a client that pipelines, already begin the
        // next one; waiting on the socket could stall although a request is at hand.
        if (buffer.size() > 0) return ReadHeader();
        Lowest().expires_after(first ? server.settings.headerTimeout : server.settings.idleTimeout);
        stream.async_read_some(buffer.prepare(READ_CHUNK),
                               [self = this->shared_from_this()](beast::error_code ec, size_t n) {
                                   // The parser sees only committed bytes. An error without any
                                   // means that the client left or was silent too long.
                                   self->buffer.commit(n);
                                   if (ec && n == 0) return self->Close();
                                   self->ReadHeader();
                               });
    }

    void ReadHeader() {
        // One deadline for the whole header, so sending it byte by byte does not extend the time.
        Lowest().expires_after(server.settings.headerTimeout);
        http::async_read_header(
            stream, buffer, *parser,
            [self = this->shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
    }

    // Checks the limits that can be judged from the header, then takes one of three ways on:
    // straight to Dispatch(), a 100 Continue before the body, or ReadBody().
    void OnHeader(beast::error_code ec) {
        if (ec) return Fail(ec);
        const auto& header = parser->get();
        // Copied now because Write() logs both after Dispatch() has taken the message out of the
        // parser.
        method = std::string(header.method_string());
        path =
            FormCodec::Decode(std::string_view(header.target()).substr(0, header.target().find('?')), false);
        // Counts header lines, repeated names included: with a limit of 100, a request with 101 is
        // refused.
        if (static_cast<size_t>(std::distance(header.begin(), header.end())) >
            server.settings.maxHeaderCount) {
            return Refuse(431);
        }
        // Refused on the header: a body over the limit is never read.
        if (auto length = parser->content_length(); length && *length > server.settings.maxBody) {
            // A chunked body states no length; for it the parser's body_limit stops ReadBody(),
            // and Fail() turns that into the same 413.
            return Refuse(413);
        }
        // A request without a body (every GET) is complete with its header: no read to wait on.
        if (parser->is_done()) return Dispatch();
        if (beast::iequals(header[http::field::expect], "100-continue")) {
            // A client that asks for this may hold its body back until told to go on, so reading
            // starts once the message is out. The shared_ptr keeps the message alive until the
            // write ends.
            auto proceed = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
            Lowest().expires_after(server.settings.transferTimeout);
            return http::async_write(
                stream, *proceed, [self = this->shared_from_this(), proceed](beast::error_code ec, size_t) {
                    if (ec) return self->Close();
                    self->ReadBody();
                });
        }
        ReadBody();
    }

    void ReadBody() {
        Lowest().expires_after(server.settings.transferTimeout);
        http::async_read(stream, buffer, *parser,
                         [self = this->shared_from_this()](beast::error_code ec, size_t) {
                             if (ec) return self->Fail(ec);
                             self->Dispatch();
                         });
    }

    void Dispatch() {
        auto message = parser->release();
        keepAlive = message.keep_alive();
        version = message.version();
        answered = false;
        gone = std::make_shared<std::atomic<bool>>(false);
        HttpRequest request;
        request.method = method;
        ParseTarget(message.target(), request);
        request.headers.reserve(static_cast<size_t>(std::distance(message.begin(), message.end())));
        for (const auto& field : message)
            request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        request.body = std::move(message.body());
        request.client = server.IsTrustedProxy(client) ? ForwardedClient(message, client) : client;
        request.gone = gone;
        // Nothing waits on the connection while the handler works; it answers once, maybe later
        // and from another thread, and the answer is written on this connection's I/O thread.
        Reply reply = [self = this->shared_from_this()](HttpResponse response) {
            auto shared = std::make_shared<HttpResponse>(std::move(response));
            asio::dispatch(self->stream.get_executor(), [self, shared] { self->Write(std::move(*shared)); });
        };
        server.handler(request, std::move(reply));
        if (!answered) WatchWhileWaiting();
    }

    // While an answer is worked out elsewhere (a password check waits its turn), reads what the
    // client sends: the end of the connection (or TLS's close) marks the request as gone. Bytes
    // that come are kept for the next request; then there is nothing more to learn.
    void WatchWhileWaiting() {
        if (buffer.size() > 0) return;
        watching = true;
        Lowest().expires_never();
        stream.async_read_some(buffer.prepare(READ_CHUNK),
                               [self = this->shared_from_this()](beast::error_code ec, size_t n) {
                                   self->buffer.commit(n);
                                   self->watching = false;
                                   if (ec) self->gone->store(true);
                                   if (!self->afterWatch) return;
                                   self->afterWatch = false;
                                   if (ec) return self->Close();
                                   self->Next();
                               });
    }

    // After an answer is written: the next request, or the end of the connection.
    void Next() {
        if (!keepAlive) return LingeringClose();
        WaitForRequest(false);
    }

    void Write(HttpResponse answer) {
        answered = true;
        Log::Info(method + " " + path + " " + std::to_string(answer.status));
        // The answer to HEAD is a GET's header, Content-Length and all, without the body.
        bool head = method == "HEAD";
        if (answer.file && head) {
            auto& header = Fill(emptyResponse, answer);
            header.content_length(answer.file->Size());
            return Send(header);
        }
        if (answer.file) {
            beast::file file;
            file.native_handle(answer.file->Take());
            beast::error_code ec;
            http::file_body::value_type body;
            body.reset(std::move(file), ec);
            if (ec) return Close();
            auto& response = Fill(fileResponse, answer);
            response.body() = std::move(body);
            response.prepare_payload();
            return Send(response);
        }
        auto& response = Fill(stringResponse, answer);
        response.body() = std::move(answer.body);
        response.prepare_payload();
        if (head) response.body().clear();
        Send(response);
    }

    template <typename Body>
    http::response<Body>& Fill(std::optional<http::response<Body>>& slot, const HttpResponse& answer) {
        auto& response = slot.emplace(static_cast<http::status>(answer.status), 11);
        if (!answer.contentType.empty()) response.set(http::field::content_type, answer.contentType);
        for (const auto& [name, value] : answer.headers)
            response.set(name, value);
        response.keep_alive(keepAlive);
        // HTTP/1.0 closes unless told otherwise, in both directions.
        if (keepAlive && version < 11) response.set(http::field::connection, "keep-alive");
        return response;
    }

    // Writes the answer held in one of the slots below; the slots are emptied once it is written,
    // so no file stays open while the connection waits.
    template <typename Body>
    void Send(http::response<Body>& response) {
        Lowest().expires_after(server.settings.transferTimeout);
        http::async_write(stream, response, [self = this->shared_from_this()](beast::error_code ec, size_t) {
            self->stringResponse.reset();
            self->fileResponse.reset();
            self->emptyResponse.reset();
            if (ec) return self->Close();
            if (self->watching) {
                // The watching read goes on: what it reads (or the end it finds) comes first.
                self->afterWatch = true;
                self->Lowest().expires_after(self->keepAlive ? self->server.settings.idleTimeout : LINGER);
                return;
            }
            self->Next();
        });
    }

    // A request the HTTP layer itself refuses: answered, then the connection ends, since what
    // follows on it cannot be trusted to start a request.
    void Refuse(int status) {
        // Must precede Write(), which puts it in the answer's header and checks it once the answer
        // is sent.
        keepAlive = false;
        Write(server.refusal(status));
    }

    void Fail(beast::error_code ec) {
        if (auto status = RefusalFor(ec)) {
            Log::Info("refused a request from " + client + ": " + ec.message());
            return Refuse(*status);
        }
        Close();
    }

    // Stops sending and reads (and drops) what the client still sends for a moment: closing
    // with unread data would reset the connection and could lose the answer just written.
    void LingeringClose() {
        beast::error_code ignored;
        Lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
        // Set once and not renewed by Drain(), so a client that keeps sending is cut off too.
        Lowest().expires_after(LINGER);
        Drain();
    }

    // Repeats until the client closes or the deadline passes; either arrives as an error and leads
    // to Close(). Under TLS the bytes are dropped still encrypted.
    void Drain() {
        Lowest().async_read_some(asio::buffer(scratch),
                                 [self = this->shared_from_this()](beast::error_code ec, size_t) {
                                     if (ec) return self->Close();
                                     self->Drain();
                                 });
    }

    // Errors are ignored because the peer may already be gone. The session itself ends later, when
    // the last handler lets go of it.
    void Close() {
        beast::error_code ignored;
        Lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
        Lowest().close();
    }

    Impl& server;
    Stream stream;
    std::string client;
    beast::flat_buffer buffer;
    std::optional<http::request_parser<http::string_body>> parser;
    std::optional<http::response<http::string_body>> stringResponse;
    std::optional<http::response<http::file_body>> fileResponse;
    std::optional<http::response<http::empty_body>> emptyResponse;
    std::string method;
    std::string path;
    bool keepAlive = true;
    unsigned version = 11;
    // The request being answered: whether its answer has been handed over, whether a read is
    // watching for the client to go meanwhile, and what to do once that read ends.
    bool answered = true;
    bool watching = false;
    bool afterWatch = false;
    std::shared_ptr<std::atomic<bool>> gone;
    std::array<char, READ_CHUNK> scratch{};
};

void HttpServer::Impl::LoadTls() {
    tls.emplace(ssl::context::tls_server);
    tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                     ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
    SSL_CTX* ctx = tls->native_handle();
    ERR_clear_error();
    // The certificate goes in before the key, so that the key can be compared with it. The file
    // may hold a chain, the server's own certificate first.
    if (SSL_CTX_use_certificate_chain_file(ctx, settings.certFile.c_str()) != 1) {
        throw TlsError("cannot load the certificate " + settings.certFile + ": " + OpenSslReason());
    }
    if (SSL_CTX_use_PrivateKey_file(ctx, settings.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        throw TlsError("cannot load the key " + settings.keyFile + " (for the certificate " +
                       settings.certFile + "): " + OpenSslReason());
    }
    if (SSL_CTX_check_private_key(ctx) != 1) {
        throw TlsError("the key " + settings.keyFile + " does not belong to the certificate " +
                       settings.certFile + ": " + OpenSslReason());
    }
}

// Compares text, so an entry must be spelled as PlainAddress() gives it: an IPv4 proxy in dotted
// form, not as ::ffff:a.b.c.d.
bool HttpServer::Impl::IsTrustedProxy(const std::string& client) const {
    return std::find(settings.trustedProxies.begin(), settings.trustedProxies.end(), client) !=
           settings.trustedProxies.end();
}

// Takes a place for the connection, or counts the refusal. Each true must be matched by one
// Release(), which the session's destructor makes.
bool HttpServer::Impl::Admit(const std::string& client) {
    std::lock_guard lock(clientsMutex);
    // The total limit holds for trusted proxies too, and returns before openByClient gains an
    // entry.
    if (open >= settings.maxConnections) {
        ++refusedConnections;
        return false;
    }
    size_t& mine = openByClient[client];
    if (mine >= settings.maxConnectionsPerClient && !IsTrustedProxy(client)) {
        ++refusedConnections;
        return false;
    }
    ++mine;
    ++open;
    return true;
}

void HttpServer::Impl::Release(const std::string& client) {
    std::lock_guard lock(clientsMutex);
    --open;
    auto it = openByClient.find(client);
    if (it != openByClient.end() && --it->second == 0) openByClient.erase(it);
}

// Only logs: Admit() has done the counting, so refusals without a line still show in a later
// total. After a line saying 10 and 40 silent refusals within the second, the next line says 51.
void HttpServer::Impl::CountRefusedConnection(const std::string& client, const char* why) {
    uint64_t total = 0;
    {
        std::lock_guard lock(clientsMutex);
        auto now = std::chrono::steady_clock::now();
        // A flood of refusals gets a line a second, with the running count.
        if (now - lastRefusalLog < std::chrono::seconds(1)) return;
        lastRefusalLog = now;
        total = refusedConnections;
    }
    // Written outside the lock, so a slow log does not hold up Admit() or Release().
    Log::Warn("refused a connection from " + client + ": " + why + " (" + std::to_string(total) +
              " refused since start)");
}

void HttpServer::Impl::Accept() {
    // Connections are dealt to the I/O threads in turn.
    auto& context = *contexts[nextContext++ % contexts.size()];
    // The handler runs on contexts[0], but the new socket belongs to the chosen context. With two
    // contexts, successive calls choose 0, 1, 0.
    acceptor.async_accept(
        context, [this](beast::error_code ec, tcp::socket socket) { OnAccept(ec, std::move(socket)); });
}

void HttpServer::Impl::OnAccept(beast::error_code ec, tcp::socket socket) {
    // The accept loop ends here, also when the acceptor was not opened, so Listen() must come
    // before Run().
    if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
    if (ec) {
        // Out of file descriptors, most likely: try again shortly instead of spinning.
        Log::Warn("cannot accept a connection: " + ec.message());
        retryAccept.expires_after(std::chrono::milliseconds(100));
        retryAccept.async_wait([this](beast::error_code) { Accept(); });
        return;
    }
    beast::error_code peerError;
    // Fails when the client has already gone; such connections share the key "unknown" and its
    // limit.
    auto peer = socket.remote_endpoint(peerError);
    std::string client = peerError ? std::string("unknown") : PlainAddress(peer.address());
    if (!Admit(client)) {
        socket.close(peerError);
        bool full = false;
        {
            std::lock_guard lock(clientsMutex);
            full = open >= settings.maxConnections;
        }
        CountRefusedConnection(client, full ? "the server has its most connections open"
                                            : "that address has its most connections open");
    } else {
        socket.set_option(tcp::no_delay(true), peerError);
        if (tls) {
            std::make_shared<Session<true>>(*this, std::move(socket), std::move(client))->Start();
        } else {
            std::make_shared<Session<false>>(*this, std::move(socket), std::move(client))->Start();
        }
    }
    // Reached after a refusal too, so a client over its limit does not stop the loop.
    Accept();
}

HttpServer::HttpServer(Settings settings, Handler handler, Refusal refusal)
    : impl(std::make_unique<Impl>(std::move(settings), std::move(handler), std::move(refusal))) {
    if (!impl->settings.certFile.empty()) impl->LoadTls();
}

HttpServer::~HttpServer() = default;

int HttpServer::Listen() {
    beast::error_code ec;
    // Takes an address only, without a name lookup: "localhost" is refused.
    auto address = asio::ip::make_address(impl->settings.host, ec);
    if (ec) throw ListenError("cannot listen on " + impl->settings.host + ": not an IP address");
    tcp::endpoint endpoint(address, static_cast<unsigned short>(impl->settings.port));
    auto& acceptor = impl->acceptor;
    // Each later step runs only if those before it succeeded, so ec keeps the first failure for
    // the message.
    acceptor.open(endpoint.protocol(), ec);
    // SO_REUSEADDR only lets a restart bind while old connections linger; without SO_REUSEPORT a
    // second server cannot take the same port.
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        std::string where = impl->settings.host + ":" + std::to_string(impl->settings.port);
        if (ec == asio::error::address_in_use) {
            throw ListenError("cannot listen on " + where + ": another program is listening there");
        }
        throw ListenError("cannot listen on " + where + ": " + ec.message());
    }
    // With port 0 the system picks a free port, and the caller learns it here.
    return acceptor.local_endpoint().port();
}

void HttpServer::Run() {
    asio::post(*impl->contexts[0], [this] { impl->Accept(); });
    std::vector<std::thread> threads;
    // Context 0 is left to the calling thread, so ioThreads = 2 starts one thread.
    for (size_t i = 1; i < impl->contexts.size(); ++i)
        threads.emplace_back([this, i] { impl->contexts[i]->run(); });
    impl->contexts[0]->run();
    for (auto& thread : threads)
        thread.join();
}

void HttpServer::Stop() {
    // Handlers still queued are not run; they go when the contexts are destroyed, and the sessions
    // they hold go with them.
    for (auto& context : impl->contexts)
        context->stop();
}

}  // namespace kanafall::server
