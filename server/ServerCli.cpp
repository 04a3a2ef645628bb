/*
 * Runs the server program's command line: picks the command, reads its options, carries it out and
 * turns the outcome into an exit status. Each command parses its own flags, finds the data dir,
 * opens the database through the same helpers and leaves the real work to the stores and
 * importers. Serve is the long one: it locks the data dir, prepares the token, certificate and
 * catalogue, binds the port, and then runs until a stop signal. Helpers report trouble by
 * throwing, and Run alone turns exceptions into messages and statuses.
 */
#include "ServerCli.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <boost/asio/ip/address.hpp>

#include "AccountRules.h"
#include "AccountStore.h"
#include "CatalogueStore.h"
#include "CoverPainter.h"
#include "CsvDeckReader.h"
#include "DataDirLock.h"
#include "Database.h"
#include "DeckImporter.h"
#include "Files.h"
#include "GameApi.h"
#include "HttpServer.h"
#include "LocalCertificateAuthority.h"
#include "Log.h"
#include "PasswordPool.h"
#include "Secrets.h"
#include "SeedLoader.h"
#include "WebRoot.h"

namespace kanafall::server {

namespace {

namespace fs = std::filesystem;

// The defaults shown here are written by hand and repeat the fallbacks in Serve, such as 8443 for
// the port and 50 for the page size, so a change to one needs the same change to the other. Flags
// must also be added to the lists given to Parse.
constexpr const char* USAGE = R"(usage: kanafall-server COMMAND [options]

  serve    --data-dir DIR [--host 127.0.0.1] [--port 8443] [--api-token TOKEN]
           [--public-url URL] [--cert FILE --key FILE] [--insecure-http] [--regenerate-tls]
           [--page-size 50] [--random-words 40] [--max-body BYTES] [--seed-dir DIR]
           [--io-threads N] [--hash-threads N] [--hash-queue 64] [--token-days 90]
           [--header-timeout 10] [--idle-timeout 30]
           [--max-connections 4096] [--max-connections-per-client 128]
           [--database postgresql://…] [--database-pool N] [--trusted-proxy ADDR,ADDR]
           [--web-root DIR]   (the browser game's files, served at /play/)
  seed     --data-dir DIR [--seed-dir DIR]
  import   --data-dir DIR --deck NAME --type TYPE --categories A,B
           [--native-name NAME] [--author NAME] [--starter] FILE.csv
  add-deck --data-dir DIR --email EMAIL --deck ID
  passwd   --data-dir DIR --email EMAIL        (new password on stdin)
  users    --data-dir DIR

--data-dir defaults to $XDG_DATA_HOME/kanafall-server (~/.local/share/kanafall-server).
Every command takes --database postgresql://… (or $KANAFALL_DATABASE_URL) to use PostgreSQL in
place of DIR/kanafall.db; the data dir then holds only the TLS files and the app token.
)";

// 1 MiB; Serve also uses it to set the largest value --max-body takes, 64 times this.
constexpr int64_t DEFAULT_MAX_BODY = 1024 * 1024;

// Thrown when the command line or environment is at fault; Run then prints the usage text after
// the message and exits with 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The server will not start on this data as it stands; the message says what the operator can do.
class StartRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Flags with a value, switches without one, and the remaining plain words.
struct Arguments {
    // Keys are flag names without their leading dashes.
    std::map<std::string, std::string> values;
    std::vector<std::string> switches;
    std::vector<std::string> words;

    bool Has(const std::string& name) const { return values.contains(name); }
    bool Switch(const std::string& name) const {
        return std::find(switches.begin(), switches.end(), name) != switches.end();
    }
    std::string Get(const std::string& name, const std::string& fallback = "") const {
        auto it = values.find(name);
        return it == values.end() ? fallback : it->second;
    }
    // Asks only that the flag was given; an empty value passes, so a command that cannot use one
    // checks for it itself.
    std::string Require(const std::string& name) const {
        if (!Has(name)) throw UsageError("missing --" + name);
        return Get(name);
    }
    // The fallback is returned without a range check, so a caller may pass one outside min and max
    // to mean "not given", as AddDeck does with 0.
    int64_t Number(const std::string& name, int64_t fallback, int64_t min, int64_t max) const {
        if (!Has(name)) return fallback;
        std::string text = Get(name);
        int64_t value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars stops at the first character that is not part of the number, so "80x" parses
        // as 80 with text left over; comparing the end pointer refuses it. Both bounds are allowed
        // values: for --port, 65535 passes and 65536 does not.
        if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
            throw UsageError("--" + name + " must be a number from " + std::to_string(min) + " to " +
                             std::to_string(max));
        }
        return value;
    }
};

// Sorts the words after the command into flags, switches and plain words. A flag and its value are
// two separate words: "--port=80" is looked up whole as "port=80" and refused as unknown.
Arguments Parse(int argc, char** argv, const std::vector<std::string>& valueFlags,
                const std::vector<std::string>& switchFlags) {
    Arguments args;
    // Starts at 2 because argv[0] is the program and argv[1] the command.
    for (int i = 2; i < argc; ++i) {
        std::string word = argv[i];
        if (word.rfind("--", 0) != 0) {
            args.words.push_back(word);
            continue;
        }
        std::string name = word.substr(2);
        if (std::find(switchFlags.begin(), switchFlags.end(), name) != switchFlags.end()) {
            args.switches.push_back(name);
        } else if (std::find(valueFlags.begin(), valueFlags.end(), name) != valueFlags.end()) {
            if (i + 1 >= argc) throw UsageError(word + " needs a value");
            // The next word is taken as the value whatever it looks like, even with leading
            // dashes, and the index moves past it. A flag given twice keeps its last value.
            args.values[name] = argv[++i];
        } else {
            throw UsageError("unknown option " + word);
        }
    }
    return args;
}

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// An empty environment variable counts as unset, so the search goes on to the next place.
fs::path DataDir(const Arguments& args) {
    fs::path dir;
    if (args.Has("data-dir")) {
        dir = args.Get("data-dir");
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
        dir = fs::path(xdg) / "kanafall-server";
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        dir = fs::path(home) / ".local" / "share" / "kanafall-server";
    } else {
        throw UsageError("missing --data-dir");
    }
    // The owner-only mode is set just when the folder is made here; an existing folder keeps the
    // mode its operator chose.
    if (!fs::exists(dir)) {
        fs::create_directories(dir);
        fs::permissions(dir, fs::perms::owner_all);
    }
    return dir;
}

// --database, else $KANAFALL_DATABASE_URL, else the SQLite file in the data dir.
std::string DatabaseLocation(const Arguments& args, const fs::path& dir) {
    std::string url = args.Get("database");
    // The environment is used only when the flag is missing or empty, so the command line wins.
    if (const char* env = std::getenv("KANAFALL_DATABASE_URL"); url.empty() && env != nullptr) url = env;
    if (url.empty()) return (dir / "kanafall.db").string();
    if (!Database::IsPostgresUrl(url)) {
        throw UsageError(
            "--database (KANAFALL_DATABASE_URL) takes a postgresql:// URL; without it the data dir's SQLite "
            "file is used");
    }
    return url;
}

// The pool argument is the command's own default, and --database-pool overrides it. Serve passes a
// size that follows its thread counts; the short commands leave it at 4.
std::unique_ptr<Database> OpenDatabase(const Arguments& args, const fs::path& dir, size_t pool = 4) {
    std::string location = DatabaseLocation(args, dir);
    if (args.Has("database")) {
        // Looks for a password in the part before the host. In "user:pw@host/db" the @ is at 7,
        // before the slash at 12, and a colon stands before it, so the warning is given. An @
        // after the first slash belongs to the path and is ignored. With no slash, find gives
        // npos, which is larger than any position.
        std::string_view rest = std::string_view(location).substr(location.find("://") + 3);
        size_t at = rest.find('@');
        if (at != std::string_view::npos && at < rest.find('/') &&
            rest.substr(0, at).find(':') != std::string_view::npos) {
            Log::Warn(
                "--database shows the database password to every user of this machine (ps): put the URL in "
                "KANAFALL_DATABASE_URL, or the password in ~/.pgpass");
        }
    }
    pool = static_cast<size_t>(args.Number("database-pool", static_cast<int64_t>(pool), 1, 1000));
    return Database::Open(location, pool);
}

// The app token from the flag, else the environment, else DIR/api_token (made on first start).
std::string ApiToken(const Arguments& args, const fs::path& dir) {
    std::string token;
    if (args.Has("api-token")) {
        token = args.Get("api-token");
    } else if (const char* env = std::getenv("KANAFALL_API_TOKEN"); env != nullptr && *env != '\0') {
        token = env;
    } else {
        fs::path file = dir / "api_token";
        if (fs::exists(file)) {
            token = ReadWholeFile(file);
            // The file ends with the newline written below, and an editor may add others; left on,
            // they would make the token longer than 36 characters and fail the form check.
            while (!token.empty() && (token.back() == '\n' || token.back() == '\r'))
                token.pop_back();
        } else {
            token = Secrets::NewApiToken();
            // O_EXCL makes the call fail rather than overwrite a file that appeared after the
            // exists check, and passing 0600 at creation means other users cannot open the file
            // even for a moment.
            int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) throw std::runtime_error("cannot create " + file.string());
            std::string line = token + "\n";
            // A short write counts as a failure too. The file is synced before the token is used,
            // so games are not given a token that a crash could then lose.
            bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
                      ::fsync(fd) == 0;
            ::close(fd);
            if (!ok) throw std::runtime_error("cannot write " + file.string());
            Log::Info("made a new app token in " + file.string());
        }
    }
    // Tokens from all the sources pass through this check, including one edited by hand in the
    // file.
    if (!Secrets::IsApiTokenForm(token)) {
        throw UsageError("the app token must be 36 characters: 8-4-4-4-12 lowercase hexadecimal groups");
    }
    return token;
}

// Turns --public-url (with or without a scheme) into the host[:port][/prefix] of cover addresses.
std::string PublicBase(const std::string& url) {
    std::string base = url;
    // At most one scheme is taken off, and text without one is used as it stands:
    // "host:8443/kana/" ends up as "host:8443/kana".
    for (const char* scheme : {"https://", "http://", "//"}) {
        if (base.rfind(scheme, 0) == 0) {
            base = base.substr(std::string(scheme).size());
            break;
        }
    }
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    // The base is the front part of longer addresses, so a space, a query or a fragment inside it
    // would spoil whatever follows.
    if (base.empty() || base.find_first_of(" \t\r\n?#") != std::string::npos) {
        throw UsageError("--public-url must look like https://host:port");
    }
    return base;
}

// An IPv6 address needs brackets in a URL, or its colons would run into the one before the port:
// "::1" becomes "[::1]". A name or IPv4 address has no colon and is left alone. The front
// character is read only after a colon was found, so an empty host does not reach it.
std::string HostForUrl(const std::string& host) {
    return host.find(':') != std::string::npos && host.front() != '[' ? "[" + host + "]" : host;
}

// Warns when a secret file can be read by others (a restore or a copy loosened its mode).
void WarnIfLoose(const fs::path& file) {
    struct stat info {};
    // The mask 077 keeps the group and other bits: mode 0640 leaves 040 and warns, 0600 leaves
    // nothing. A file that cannot be examined is passed over, as kanafall.db is when PostgreSQL
    // holds the data and no such file exists.
    if (::stat(file.c_str(), &info) != 0 || (info.st_mode & 077) == 0) return;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    Log::Warn(file.string() + " can be read by other users of this machine (mode " + mode + "): chmod 600 " +
              file.string());
}

// The certificate and key: given on the command line, else the data dir's, made on first start.
// An existing CA is never replaced by accident: every installed game trusts it.
std::pair<fs::path, fs::path> TlsFiles(const Arguments& args, const fs::path& dir) {
    // Given files leave the data dir's tls folder untouched. Serve has already refused one flag
    // without the other, so the key is set here.
    if (args.Has("cert")) return {args.Get("cert"), args.Get("key")};
    fs::path tls = dir / "tls";
    fs::path cert = tls / "server.pem";
    fs::path key = tls / "server.key";
    fs::path ca = tls / "ca.pem";
    bool regenerate = args.Switch("regenerate-tls");
    // Any one of the three files shows that a CA was set up before, so from here on missing parts
    // are reported rather than made anew. Only the certificate and key are then required, because
    // the server itself does not serve from ca.pem.
    if (!regenerate && (fs::exists(cert) || fs::exists(key) || fs::exists(ca))) {
        for (const fs::path& needed : {cert, key}) {
            if (!fs::exists(needed)) {
                throw StartRefused(
                    needed.string() +
                    " is missing. A new certificate would need a new CA, and every game that trusts " +
                    ca.string() +
                    " would refuse this server. Put the file back, or start once with "
                    "--regenerate-tls to make a new CA and certificate on purpose (then give the games the "
                    "new ca.pem)");
            }
        }
        return {cert, key};
    }
    // Reached when none of the files exists, or on --regenerate-tls even if they do.
    LocalCertificateAuthority::Generate(tls);
    Log::Info("made a local CA and certificate; the game trusts " + ca.string());
    return {cert, key};
}

size_t DefaultIoThreads() {
    size_t cores = std::thread::hardware_concurrency();
    // Half the cores, kept between 1 and 8: 8 cores give 4 threads and 32 give 8.
    // hardware_concurrency may answer 0 when it cannot tell, which the lower bound turns into 1.
    return std::clamp<size_t>(cores / 2, 1, 8);
}

// Room for every connection we may hold open: the soft limit on open files is often 1024.
void RaiseOpenFileLimit() {
    rlimit limit{};
    // A process may raise its soft limit up to the hard one without special rights. If this fails,
    // the server goes on with the limit it had.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Starts the server and returns once it has stopped. The order matters: the data dir lock comes
// before the token, certificate and database are touched, the stored data is put in order before
// the port is bound, and the port is bound before GameApi is made, because the public address may
// depend on it.
int Serve(int argc, char** argv) {
    // Signals are taken by one thread with sigwait, which can safely stop the server: blocked
    // before any other thread starts, so none of them takes a stop signal by its default action.
    // A stop that comes before the I/O threads run still stops them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    auto args = Parse(argc, argv,
                      {"data-dir",
                       "host",
                       "port",
                       "api-token",
                       "public-url",
                       "cert",
                       "key",
                       "page-size",
                       "random-words",
                       "max-body",
                       "seed-dir",
                       "io-threads",
                       "hash-threads",
                       "hash-queue",
                       "header-timeout",
                       "idle-timeout",
                       "max-connections",
                       "max-connections-per-client",
                       "token-days",
                       "database",
                       "database-pool",
                       "trusted-proxy",
                       "web-root"},
                      {"insecure-http", "regenerate-tls"});
    fs::path dir = DataDir(args);
    std::string host = args.Get("host", "127.0.0.1");
    // Port 0 lets the system pick a free port; Listen returns the one really bound, and addresses
    // are built from that.
    int port = static_cast<int>(args.Number("port", 8443, 0, 65535));
    bool insecure = args.Switch("insecure-http");
    if (args.Has("cert") != args.Has("key")) throw UsageError("--cert and --key go together");
    // Cover addresses must name the server as the game reaches it: a wildcard address names no
    // host, and behind a TLS proxy the game reaches the proxy, not us.
    bool wildcard = host == "0.0.0.0" || host == "::" || host == "[::]" || host.empty();
    // An empty --host counts as a wildcard too. This check is what lets the code further down fall
    // back to the server's own address when no --public-url is given.
    if ((wildcard || insecure) && !args.Has("public-url")) {
        throw UsageError(std::string(wildcard ? "--host " + host : "--insecure-http") +
                         " needs --public-url (the address the game reaches this server at)");
    }
    // The host is kept without brackets from here on; HostForUrl puts them back where a URL is
    // built.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);

    HttpServer::Settings http;
    http.host = host;
    http.port = port;
    http.ioThreads =
        static_cast<size_t>(args.Number("io-threads", static_cast<int64_t>(DefaultIoThreads()), 1, 256));
    http.maxBody =
        static_cast<uint64_t>(args.Number("max-body", DEFAULT_MAX_BODY, 1024, 64 * DEFAULT_MAX_BODY));
    http.headerTimeout = std::chrono::seconds(args.Number("header-timeout", 10, 1, 3600));
    http.idleTimeout = std::chrono::seconds(args.Number("idle-timeout", 30, 1, 3600));
    http.maxConnections = static_cast<size_t>(args.Number("max-connections", 4096, 1, 1000000));
    http.maxConnectionsPerClient =
        static_cast<size_t>(args.Number("max-connections-per-client", 128, 1, 1000000));
    // A comma-separated list, split as deck categories are.
    for (const auto& proxy : DeckImporter::SplitCategories(args.Get("trusted-proxy"))) {
        // With an error code, make_address does not throw, so a bad entry becomes a usage error
        // that names it.
        boost::system::error_code ec;
        auto address = boost::asio::ip::make_address(proxy, ec);
        if (ec) throw UsageError("--trusted-proxy takes IP addresses: " + proxy);
        // Stored in the library's own spelling, so one address written in two ways ends up as the
        // same text: "0:0:0:0:0:0:0:1" is kept as "::1".
        http.trustedProxies.push_back(address.to_string());
    }
    size_t hashThreads = static_cast<size_t>(
        args.Number("hash-threads", static_cast<int64_t>(PasswordPool::DefaultThreads()), 1, 256));
    size_t hashQueue = static_cast<size_t>(args.Number("hash-queue", 64, 1, 100000));

    GameApi::Settings settings;
    settings.pageSize = args.Number("page-size", 50, 1, 1000);
    settings.randomWords = args.Number("random-words", 40, 1, 10000);
    // Days to seconds: 90 days are 7,776,000. The upper bound of 36500 days passes what 32 bits
    // hold, so the sum stays in 64 bits.
    settings.tokens.lifetimeSeconds = args.Number("token-days", 90, 1, 36500) * 86400;
    settings.pagesDir = dir / "pages";
    std::optional<WebRoot> web;
    if (args.Has("web-root")) web.emplace(args.Get("web-root"));

    // One server per data directory: a second would split the game's connections at random.
    DataDirLock lock(dir);
    // Read after the lock is taken, so two servers starting on one data dir do not both try to
    // make the token file.
    settings.api_token = ApiToken(args, dir);
    if (args.Has("api-token")) {
        // What `ps` shows is read from our own memory: blank the value there at least.
        for (int i = 2; i + 1 < argc; ++i) {
            // Parse copied the arguments, so blanking argv does not change the token in use. The
            // value is overwritten in place at its own length, and the loop stops one short of the
            // end so that argv[i + 1] is an argument.
            if (std::string_view(argv[i]) == "--api-token")
                std::fill(argv[i + 1], argv[i + 1] + std::strlen(argv[i + 1]), 'x');
        }
        Log::Warn("--api-token shows the app token to every user of this machine (ps): keep it in " +
                  (dir / "api_token").string() +
                  " or in the environment variable KANAFALL_API_TOKEN instead");
    }
    // With plain HTTP both paths stay empty, which the check of secret files below skips.
    if (!insecure) std::tie(http.certFile, http.keyFile) = TlsFiles(args, dir);

    // Each thread that serves requests (I/O and password threads) may hold one connection.
    auto database = OpenDatabase(args, dir, http.ioThreads + hashThreads + 2);
    AccountStore accounts(*database, settings.tokens, settings.throttle);
    // Servers starting together on one PostgreSQL take turns: one renames, one seeds.
    database->Exclusively([&] {
        accounts.NormaliseStoredEmails();
        accounts.Prune(Now());
        // Seeding happens only while the catalogue has no decks to show. The question is asked
        // inside the exclusive section, so a server that waited its turn sees the decks the first
        // one added and does not seed again.
        if (CatalogueStore(*database).CatalogueDecks({}, "", {1, 1}).empty()) {
            fs::path seedDir = args.Get("seed-dir", SeedLoader::DefaultDirectory().string());
            int added = SeedLoader::Load(*database, seedDir);
            Log::Info("seeded the starter catalogue: " + std::to_string(added) + " decks");
        }
    });
    Log::Info("data in " + database->Describe());
    // The key is checked wherever it came from, the data dir or --key.
    for (const fs::path& secret : {dir / "kanafall.db", dir / "api_token", fs::path(http.keyFile)}) {
        if (!secret.empty()) WarnIfLoose(secret);
    }
    if (insecure) Log::Warn("serving plain HTTP (--insecure-http): only behind a TLS proxy");

    RaiseOpenFileLimit();
    // Declared before api and server, so it is destroyed after both of them.
    PasswordPool passwords(hashThreads, hashQueue);
    // Empty at first, because its settings need the port that Listen returns. The handler below
    // holds a reference to this pointer, so it must be filled before server.Run() starts handling
    // requests.
    std::unique_ptr<GameApi> api;
    HttpServer server(
        http,
        [&api, &web](const HttpRequest& req, Reply reply) {
            // Without --web-root there is no web object, and such paths go to the API like the
            // rest.
            if (web && WebRoot::Claims(req.target)) return reply(web->Answer(req));
            api->Handle(req, std::move(reply));
        },
        &GameApi::Refusal);
    int bound = server.Listen();
    std::string address = HostForUrl(host) + ":" + std::to_string(bound);
    // The fallback is reached only with TLS and a host that is not a wildcard; the check near the
    // top saw to that.
    settings.publicBase = args.Has("public-url") ? PublicBase(args.Get("public-url")) : address;
    api = std::make_unique<GameApi>(*database, settings, passwords);
    std::string url = std::string(insecure ? "http" : "https") + "://" + address;
    lock.Describe(url);

    // Tells the SIGTERM this function sends itself at the end from one sent from outside, so the
    // log names only real stop signals.
    std::atomic<bool> finished{false};
    // sigwait takes a signal that is blocked and pending, so one that arrived during start-up is
    // picked up here as soon as the thread runs.
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        if (!finished) Log::Info(std::string("stopping on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM"));
        server.Stop();
    });

    std::cout << "listening on " << url << std::endl;
    // Blocks until the stopper thread calls Stop, or until the server ends by itself.
    server.Run();
    // Wakes the stopper if no signal came (a second stop is harmless).
    finished = true;
    ::kill(::getpid(), SIGTERM);
    // The thread uses local variables by reference, so it has to end before this function returns.
    stopper.join();
    // Password checks still queued answer into a stopped server; they finish before what they use goes.
    passwords.Stop();
    Log::Info("stopped");
    return 0;
}

// Unlike Serve, this loads the seed folder even when the catalogue already has decks, which adds
// the ones whose seed key is not there yet. It takes no DataDirLock, so a running server does not
// keep it from starting.
int Seed(int argc, char** argv) {
    auto args = Parse(argc, argv, {"data-dir", "seed-dir", "database"}, {});
    auto database = OpenDatabase(args, DataDir(args));
    int added = SeedLoader::Load(*database, args.Get("seed-dir", SeedLoader::DefaultDirectory().string()));
    std::cout << "added " << added << " decks" << std::endl;
    return 0;
}

// The CSV is read and checked in full before the database is opened, so a file with errors leaves
// the catalogue as it was.
int Import(int argc, char** argv) {
    auto args =
        Parse(argc, argv, {"data-dir", "deck", "type", "categories", "native-name", "author", "database"},
              {"starter"});
    if (args.words.size() != 1) throw UsageError("import needs exactly one CSV file");
    DeckImporter::DeckInfo deck;
    deck.name = args.Require("deck");
    deck.type = args.Require("type");
    deck.categories = DeckImporter::SplitCategories(args.Require("categories"));
    deck.nativeName = args.Get("native-name");
    deck.author = args.Get("author");
    deck.starter = args.Switch("starter");
    // Require lets an empty value through, so these two are tested here.
    if (deck.name.empty() || deck.type.empty()) throw UsageError("--deck and --type cannot be empty");
    fs::path file = args.words[0];
    auto result = CsvDeckReader::Read(ReadWholeFile(file));
    if (!result.errors.empty()) {
        // All the errors are listed at once, so the file can be corrected in one go.
        for (const auto& error : result.errors)
            std::cerr << file.string() << ": " << error << "\n";
        std::cerr << "nothing imported\n";
        return 1;
    }
    auto [top, bottom] = CoverPainter::ColoursFor(deck.name);
    deck.cover = CoverPainter::Paint(top, bottom, deck.name);
    auto database = OpenDatabase(args, DataDir(args));
    int64_t id = DeckImporter::Import(*database, deck, result.rows);
    std::cout << "imported deck " << id << " with " << result.rows.size() << " words" << std::endl;
    return 0;
}

int AddDeck(int argc, char** argv) {
    auto args = Parse(argc, argv, {"data-dir", "email", "deck", "database"}, {});
    std::string email = args.Require("email");
    // A missing flag gives 0, which lies outside the allowed range and is caught on the next line.
    int64_t deck = args.Number("deck", 0, 1, INT32_MAX);
    if (!args.Has("deck")) throw UsageError("missing --deck");
    auto database = OpenDatabase(args, DataDir(args));
    AccountStore accounts(*database);
    // The lookup goes by address, and this command may be the first to run on a database whose
    // addresses no server start has normalised.
    accounts.NormaliseStoredEmails();
    auto player = accounts.FindByEmail(email);
    if (!player) {
        std::cerr << "no player with that e-mail\n";
        return 1;
    }
    if (!CatalogueStore(*database).AddToLibrary(player->id, deck, Now())) {
        std::cerr << "no deck " << deck << "\n";
        return 1;
    }
    std::cout << "deck " << deck << " is in the library of player " << player->id << std::endl;
    return 0;
}

// The password comes from standard input rather than a flag, which keeps it out of the process
// list and the shell's history.
int Passwd(int argc, char** argv) {
    auto args = Parse(argc, argv, {"data-dir", "email", "database"}, {});
    std::string email = args.Require("email");
    std::string password;
    std::getline(std::cin, password);
    // getline removes only the newline, so input with Windows line ends would leave a carriage
    // return as part of the password.
    if (!password.empty() && password.back() == '\r') password.pop_back();
    // Closed or empty input leaves an empty string, which goes through this same check.
    if (!AccountRules::IsAcceptablePassword(password)) {
        std::cerr << "the password must be " << AccountRules::MIN_PASSWORD_CHARS << " to "
                  << AccountRules::MAX_PASSWORD_CHARS << " characters\n";
        return 1;
    }
    // Hashing is slow on purpose, so it is done before a database connection is opened.
    auto hash = Secrets::HashPassword(password);
    if (!hash) throw std::runtime_error("password hashing failed");
    auto database = OpenDatabase(args, DataDir(args));
    AccountStore accounts(*database);
    accounts.NormaliseStoredEmails();
    if (!accounts.SetPassword(email, *hash)) {
        std::cerr << "no player with that e-mail\n";
        return 1;
    }
    std::cout << "password set; the player's logins were ended" << std::endl;
    return 0;
}

// Writes the time in UTC, as the closing Z says. A four-digit year gives 20 characters and a
// closing zero, well within the buffer.
std::string Date(int64_t seconds) {
    std::time_t t = seconds;
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

int Users(int argc, char** argv) {
    auto args = Parse(argc, argv, {"data-dir", "database"}, {});
    auto database = OpenDatabase(args, DataDir(args));
    // Fields are parted by tabs so that other tools can split them. The header is printed even
    // when there are no players, and "-" stands for no reset request.
    std::cout << "id\temail\tcreated\tdecks\treset requested\n";
    for (const auto& p : AccountStore(*database).ListPlayers()) {
        std::cout << p.id << "\t" << p.email << "\t" << Date(p.created_at) << "\t" << p.decks << "\t"
                  << (p.reset_requested_at ? Date(*p.reset_requested_at) : "-") << "\n";
    }
    return 0;
}

}  // namespace

int ServerCli::Run(int argc, char** argv) {
    // Comes before any command because several of them hash passwords or make tokens, which needs
    // libsodium ready.
    if (!Secrets::Init()) {
        std::cerr << "kanafall-server: libsodium cannot start\n";
        return 1;
    }
    ::signal(SIGPIPE, SIG_IGN);
    Database::ConfigureBeforeFirstUse();
    // With no command the string is empty, matches none of the names, and ends in the usage text
    // with status 2.
    std::string command = argc >= 2 ? argv[1] : "";
    try {
        if (command == "serve") return Serve(argc, argv);
        if (command == "seed") return Seed(argc, argv);
        if (command == "import") return Import(argc, argv);
        if (command == "add-deck") return AddDeck(argc, argv);
        if (command == "passwd") return Passwd(argc, argv);
        if (command == "users") return Users(argc, argv);
        // Help that was asked for goes to standard output with status 0; the same text after an
        // unknown command goes to standard error with status 2.
        if (command == "--help" || command == "-h" || command == "help") {
            std::cout << USAGE;
            return 0;
        }
        std::cerr << USAGE;
        return 2;
    } catch (const UsageError& e) {
        // The narrower types are caught before std::exception, which would otherwise take them
        // all. Only a usage error repeats the usage text.
        std::cerr << "kanafall-server: " << e.what() << "\n" << USAGE;
        return 2;
    } catch (const DataDirLock::Taken& e) {
        std::cerr << "kanafall-server: " << e.what() << "\n";
        return 2;
    } catch (const HttpServer::ListenError& e) {
        std::cerr << "kanafall-server: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        // StartRefused ends here as well: its message already says what to do, so no usage text
        // follows, and the status is 1.
        std::cerr << "kanafall-server: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace kanafall::server
