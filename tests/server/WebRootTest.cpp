// The browser game's files at /play/: types, caching, compressed copies, HEAD, 304, and nothing
// outside the folder, through a real server over HTTPS with requests sent byte for byte.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <thread>

#include "RawConnection.h"
#include "ServerFixture.h"
#include "TestStore.h"

namespace kanafall::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Compared as one whole string, so the order of the directives and the single space after each
// semicolon count. A directive changed in the server has to be changed here too.
const std::string POLICY =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; connect-src 'self'; "
    "img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; media-src 'self' blob:; "
    "worker-src 'self'; manifest-src 'self'; object-src 'none'; frame-ancestors 'none'; "
    "base-uri 'none'; form-action 'none'";
// The browser may store the answer but has to ask again before using it. The tag keeps that cheap,
// since an unchanged file is answered with 304 and no body.
constexpr const char* NO_CACHE = "no-cache";
constexpr const char* SHORT = "public, max-age=300";
// One year in seconds (365 * 24 * 3600). The cases expect it only for kanafall.3f9a1c2b.wasm,
// whose name can change with its content, so an old copy need not be asked about again.
constexpr const char* LONG = "public, max-age=31536000, immutable";

// One parsed reply. The status stays 0 when no complete header arrived, so a status check then
// fails and prints what did arrive from raw.
struct Answer {
    int status = 0;
    // Names in lower case.
    std::map<std::string, std::string> headers;
    std::string body;
    // The whole reply as received, header included, so a test can search all of it for text that
    // must not appear.
    std::string raw;
    // Gives "" for a header that was not sent, which lets a case expect "" to mean absent. It
    // cannot tell that from a header sent empty. The name must be passed in lower case, as Send
    // stores it.
    std::string Header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? "" : it->second;
    }
};

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement, so the bytes are written out
    // before the caller goes on. An existing file is replaced, which the changing.js test relies
    // on.
    std::ofstream(path, std::ios::binary) << bytes;
}

class WebRootTest : public ServerFixture {
  protected:
    // Builds the tree once for the suite, then starts the server on it. Files that single tests
    // add later stay for the tests after them, so they need names of their own.
    static void SetUpTestSuite() {
        top = MakeTestDir("kanafall-web-test");
        fs::path web = top / "site";
        fs::path outside = top / "outside";
        Write(web / "index.html", "<!DOCTYPE html><title>game</title>");
        Write(web / "kanafall.js", "plain js");
        Write(web / "kanafall.js.br", "br js");
        Write(web / "kanafall.js.gz", "gz js");
        // The length is given because the bytes hold NULs: without it the string would end at the
        // first one and the file would be empty. The escapes and letters make 8 bytes.
        Write(web / "kanafall.3f9a1c2b.wasm", std::string("\0asm\1\0\0\0", 8));
        Write(web / "kanafall.3f9a1c2b.wasm.gz", "gz wasm");
        Write(web / "app.webmanifest", "{\"name\":\"Kanafall\"}");
        Write(web / "manifest.json", "{}");
        Write(web / "sw.js", "self.addEventListener('fetch', () => {});");
        Write(web / "loader.mjs", "export {};");
        Write(web / "style.css", "body{}");
        Write(web / "icon.png", "\x89PNG");
        Write(web / "icon.svg", "<svg/>");
        Write(web / "favicon.ico", "ico");
        Write(web / "notes.txt", "notes");
        Write(web / "words.json", "[]");
        Write(web / "sprites.data", "data");
        // The date has eight characters, as 3f9a1c2b does, yet the cases below expect the short
        // caching for it.
        Write(web / "build-20270104.js", "dated, not hashed");
        Write(web / "levels" / "index.html", "levels page");
        Write(web / "assets" / "block.png", "block");
        Write(outside / "secret.txt", "SECRET");
        Write(outside / "index.html", "SECRET page");
        // Two links lead out of the site, one to a file and one to a folder, and link-in.txt stays
        // within it. The tests expect the first two to be refused and the last to be served.
        fs::create_symlink(outside / "secret.txt", web / "link-out.txt");
        fs::create_symlink(outside, web / "folder-out");
        fs::create_symlink(web / "notes.txt", web / "link-in.txt");
        // A compressed copy that leads outside is not used: the plain file is sent.
        Write(web / "only.js", "only plain");
        fs::create_symlink(outside / "secret.txt", web / "only.js.br");
        StartSuiteServer({"--web-root", web.string()});
    }
    static void TearDownTestSuite() {
        // This method hides the fixture's own, so that one has to be called by hand. It goes
        // first, so the folder is not removed before the fixture has finished with the server.
        // remove_all deletes links themselves, not what they point to.
        ServerFixture::TearDownTestSuite();
        fs::remove_all(top);
    }

    static fs::path Site() { return top / "site"; }

    // Sends one request as these bytes (the request line's target untouched) and reads the answer.
    static Answer Send(const std::string& method, const std::string& target,
                       const std::vector<std::string>& headers = {}) {
        // Opens a new connection for each request, checked against the CA certificate in the
        // server's own data folder. Nothing is shared between calls, so several threads can call
        // Send at once.
        RawConnection raw(server->Port(), (server->DataDir() / "tls" / "ca.pem").string());
        EXPECT_TRUE(raw.Connected());
        std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
        for (const auto& h : headers)
            request += h + "\r\n";
        raw.Send(request + "\r\n");
        Answer answer;
        answer.raw = raw.Read(10s);
        size_t end = answer.raw.find("\r\n\r\n");
        // "HTTP/1.1 200" is 12 characters, with the status at positions 9 to 11. A shorter or
        // unfinished reply returns here, before substr and stoi could throw, with status 0 and raw
        // filled in.
        if (end == std::string::npos || answer.raw.size() < 12) return answer;
        answer.status = std::stoi(answer.raw.substr(9, 3));
        size_t line = answer.raw.find("\r\n") + 2;
        // The last field's line break is the first half of the blank-line mark at end. There next
        // equals end, line becomes end + 2, and the loop stops without reading into the body.
        while (line < end) {
            size_t next = answer.raw.find("\r\n", line);
            std::string field = answer.raw.substr(line, next - line);
            size_t colon = field.find(':');
            std::string name = field.substr(0, colon);
            // Header names have no fixed case in HTTP. Lowering them here lets the tests look them
            // up in one spelling.
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            size_t value = field.find_first_not_of(' ', colon + 1);
            // A field with nothing after the colon is stored as "". If a name comes twice, the
            // later value replaces the earlier one.
            answer.headers[name] = value == std::string::npos ? "" : field.substr(value);
            line = next + 2;
        }
        // Everything after the blank line, with no decoding: a compressed copy shows up as its
        // stored bytes, and a body wrongly sent to HEAD would show up too.
        answer.body = answer.raw.substr(end + 4);
        return answer;
    }

    static fs::path top;
};

fs::path WebRootTest::top;

TEST_F(WebRootTest, EachFileComesWithItsTypeCachingAndPolicy) {
    struct Case {
        std::string path, type, cache, body;
    };
    // The requests carry no Accept-Encoding, so kanafall.js must come plain although two
    // compressed copies lie beside it. sw.js and manifest.json must be asked for again on each
    // use, unlike the other .js and .json files.
    const std::vector<Case> cases = {
        {"/play/", "text/html; charset=utf-8", NO_CACHE, "<!DOCTYPE html><title>game</title>"},
        {"/play/index.html", "text/html; charset=utf-8", NO_CACHE, "<!DOCTYPE html><title>game</title>"},
        {"/play/index.html?v=2", "text/html; charset=utf-8", NO_CACHE, "<!DOCTYPE html><title>game</title>"},
        {"/play/kanafall.js", "text/javascript; charset=utf-8", SHORT, "plain js"},
        {"/play/loader.mjs", "text/javascript; charset=utf-8", SHORT, "export {};"},
        {"/play/kanafall.3f9a1c2b.wasm", "application/wasm", LONG, std::string("\0asm\1\0\0\0", 8)},
        {"/play/app.webmanifest", "application/manifest+json", NO_CACHE, "{\"name\":\"Kanafall\"}"},
        {"/play/manifest.json", "application/json", NO_CACHE, "{}"},
        {"/play/sw.js", "text/javascript; charset=utf-8", NO_CACHE,
         "self.addEventListener('fetch', () => {});"},
        {"/play/style.css", "text/css; charset=utf-8", SHORT, "body{}"},
        {"/play/icon.png", "image/png", SHORT, "\x89PNG"},
        {"/play/icon.svg", "image/svg+xml", SHORT, "<svg/>"},
        {"/play/favicon.ico", "image/x-icon", SHORT, "ico"},
        {"/play/notes.txt", "text/plain; charset=utf-8", SHORT, "notes"},
        {"/play/words.json", "application/json", SHORT, "[]"},
        {"/play/sprites.data", "application/octet-stream", SHORT, "data"},
        {"/play/build-20270104.js", "text/javascript; charset=utf-8", SHORT, "dated, not hashed"},
        {"/play/levels/", "text/html; charset=utf-8", NO_CACHE, "levels page"},
        {"/play/assets/block.png", "image/png", SHORT, "block"},
        // A link that stays inside the folder is followed.
        {"/play/link-in.txt", "text/plain; charset=utf-8", SHORT, "notes"},
    };
    for (const auto& c : cases) {
        Answer a = Send("GET", c.path);
        EXPECT_EQ(a.status, 200) << c.path << "\n" << a.raw;
        EXPECT_EQ(a.Header("content-type"), c.type) << c.path;
        EXPECT_EQ(a.Header("cache-control"), c.cache) << c.path;
        EXPECT_EQ(a.body, c.body) << c.path;
        EXPECT_EQ(a.Header("x-content-type-options"), "nosniff") << c.path;
        EXPECT_EQ(a.Header("content-security-policy"), POLICY) << c.path;
        EXPECT_EQ(a.Header("content-encoding"), "") << c.path;
        EXPECT_FALSE(a.Header("etag").empty()) << c.path;
    }
}

TEST_F(WebRootTest, FoldersRedirectOrIndexAndAreNeverListed) {
    struct Case {
        std::string target;
        int status;
        std::string location;
    };
    const std::vector<Case> cases = {
        {"/play", 301, "/play/"},
        {"/play?from=home", 301, "/play/?from=home"},
        {"/play/levels", 301, "/play/levels/"},
        // A folder without index.html: nothing, with or without the slash.
        {"/play/assets/", 404, ""},
        {"/play/assets", 404, ""},
        {"/play/missing.js", 404, ""},
        {"/play/levels/missing/", 404, ""},
        // Not under /play/: the API's answer.
        {"/playground", 404, ""},
    };
    // Send does not follow redirects, so the 301 itself and its Location are what is checked. The
    // query has to survive: /play?from=home goes to /play/?from=home.
    for (const auto& c : cases) {
        Answer a = Send("GET", c.target);
        EXPECT_EQ(a.status, c.status) << c.target << "\n" << a.raw;
        EXPECT_EQ(a.Header("location"), c.location) << c.target;
        EXPECT_EQ(a.body.find("block.png"), std::string::npos) << c.target << " lists the folder";
    }
    // /playground fell through to the API, not the files.
    EXPECT_EQ(Send("GET", "/playground").Header("content-type"), "application/json; charset=utf-8");
}

TEST_F(WebRootTest, NothingOutsideTheFolderIsReachable) {
    // The targets mix plain, encoded and doubly encoded dots, both kinds of slash, NULs, a cut-off
    // escape, empty path parts and links. %252e decodes once to %2e, which is then just an odd
    // name.
    const std::vector<std::string> targets = {
        "/play/../outside/secret.txt",
        "/play/%2e%2e/outside/secret.txt",
        "/play/%2E%2E/outside/secret.txt",
        "/play/.%2e/outside/secret.txt",
        "/play/..%2foutside%2fsecret.txt",
        "/play/%2e%2e%2foutside%2fsecret.txt",
        "/play/..%5coutside%5csecret.txt",
        "/play/..\\outside\\secret.txt",
        "/play/levels/../../outside/secret.txt",
        "/play/./../outside/secret.txt",
        "/play/levels/%2e%2e/%2e%2e/outside/secret.txt",
        "/play/%252e%252e/outside/secret.txt",
        "/play/notes.txt%00.html",
        "/play/%00",
        "/play/%2",
        "/play//outside/secret.txt",
        "/play//",
        "/play/link-out.txt",
        "/play/folder-out/secret.txt",
        "/play/folder-out/",
        "/play/%2fetc%2fpasswd",
    };
    for (const auto& target : targets) {
        Answer a = Send("GET", target);
        // Either refusal will do, but a redirect or a 200 fails. The text searches below cover the
        // header as well as the body: both files outside contain SECRET, and "root:" would show
        // the system's password file.
        EXPECT_TRUE(a.status == 400 || a.status == 404) << target << "\n" << a.raw;
        EXPECT_EQ(a.raw.find("SECRET"), std::string::npos) << target;
        EXPECT_EQ(a.raw.find("root:"), std::string::npos) << target;
    }
    // A NUL sent as a byte ends no name either.
    Answer nul = Send("GET", std::string("/play/notes.txt\0.html", 21));
    // The 21 above counts 15 characters of path, the NUL and 5 of ".html". Without it the target
    // would end at the NUL and be the ordinary notes.txt.
    EXPECT_TRUE(nul.status == 400 || nul.status == 404) << nul.raw;
}

TEST_F(WebRootTest, TheCompressedCopyGoesToClientsThatTakeIt) {
    struct Case {
        std::string path, acceptEncoding, body, encoding;
    };
    // With both accepted, br wins over gzip. A weight of 0 refuses a coding, and a named entry
    // overrides the star: "*, br;q=0" leaves gzip. Coding names are matched without regard to
    // case.
    const std::vector<Case> cases = {
        {"/play/kanafall.js", "", "plain js", ""},
        {"/play/kanafall.js", "identity", "plain js", ""},
        {"/play/kanafall.js", "gzip", "gz js", "gzip"},
        {"/play/kanafall.js", "x-gzip", "gz js", "gzip"},
        {"/play/kanafall.js", "br", "br js", "br"},
        {"/play/kanafall.js", "gzip, deflate, br", "br js", "br"},
        {"/play/kanafall.js", "BR;q=0.5", "br js", "br"},
        {"/play/kanafall.js", "br;q=0, gzip", "gz js", "gzip"},
        {"/play/kanafall.js", "br;q=0.0, gzip;q=0", "plain js", ""},
        {"/play/kanafall.js", "*", "br js", "br"},
        {"/play/kanafall.js", "*;q=0", "plain js", ""},
        {"/play/kanafall.js", "*, br;q=0", "gz js", "gzip"},
        // Only a gzip copy beside it.
        {"/play/kanafall.3f9a1c2b.wasm", "br", std::string("\0asm\1\0\0\0", 8), ""},
        {"/play/kanafall.3f9a1c2b.wasm", "gzip, br", "gz wasm", "gzip"},
        // The brotli copy is a link out of the folder: never sent.
        {"/play/only.js", "br", "only plain", ""},
    };
    std::map<std::string, std::string> tags;
    for (const auto& c : cases) {
        std::vector<std::string> headers;
        if (!c.acceptEncoding.empty()) headers.push_back("Accept-Encoding: " + c.acceptEncoding);
        Answer a = Send("GET", c.path, headers);
        std::string what = c.path + " with \"" + c.acceptEncoding + "\"";
        EXPECT_EQ(a.status, 200) << what << "\n" << a.raw;
        EXPECT_EQ(a.body, c.body) << what;
        EXPECT_EQ(a.Header("content-encoding"), c.encoding) << what;
        // Expected even when the plain file is sent, since a shared cache must know that another
        // client could get a different body for the same address.
        EXPECT_EQ(a.Header("vary"), "Accept-Encoding") << what;
        // The type is the file's, not the copy's.
        EXPECT_EQ(a.Header("content-type"), WebRootTest::Send("GET", c.path).Header("content-type")) << what;
        // One tag per body sent.
        auto [it, added] = tags.emplace(c.path + c.body, a.Header("etag"));
        // emplace keeps the first tag stored for a path and body, so each later case with that
        // body is held against it. "gz js" is sent in four cases and has to carry one tag in all
        // of them.
        EXPECT_EQ(it->second, a.Header("etag")) << what;
    }
    // The keys are path and body run together, as built in the loop. They must match exactly,
    // because operator[] would add an empty tag for an unknown key.
    EXPECT_NE(tags["/play/kanafall.jsplain js"], tags["/play/kanafall.jsgz js"]);
    EXPECT_NE(tags["/play/kanafall.jsgz js"], tags["/play/kanafall.jsbr js"]);
}

TEST_F(WebRootTest, HeadSendsTheHeaderOfGetWithoutTheBody) {
    for (const std::string path : {"/play/", "/play/kanafall.js"}) {
        Answer get = Send("GET", path, {"Accept-Encoding: gzip"});
        Answer head = Send("HEAD", path, {"Accept-Encoding: gzip"});
        EXPECT_EQ(head.status, 200) << head.raw;
        EXPECT_EQ(head.body, "") << path;
        // The length is that of the body GET would send for the same Accept-Encoding: for
        // kanafall.js the 5 bytes of "gz js", not the 8 of "plain js".
        EXPECT_EQ(head.Header("content-length"), std::to_string(get.body.size())) << path;
        for (const char* name : {"content-type", "etag", "cache-control", "content-encoding", "vary"})
            EXPECT_EQ(head.Header(name), get.Header(name)) << path << " " << name;
    }
    Answer missing = Send("HEAD", "/play/missing.js");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "");
}

TEST_F(WebRootTest, AKnownTagIsAnsweredNotModifiedUntilTheFileChanges) {
    Write(Site() / "changing.js", "first");
    Answer first = Send("GET", "/play/changing.js");
    std::string tag = first.Header("etag");
    ASSERT_EQ(first.status, 200) << first.raw;
    ASSERT_FALSE(tag.empty());
    struct Case {
        std::string ifNoneMatch;
        int status;
    };
    // The tag matches when marked weak with W/, when it is one of a list, and through the star.
    // Only a list without it gets the full answer.
    const std::vector<Case> cases = {
        {tag, 304}, {"W/" + tag, 304}, {"\"other\", " + tag, 304}, {"*", 304}, {"\"other\"", 200},
    };
    for (const auto& c : cases) {
        for (const std::string method : {"GET", "HEAD"}) {
            Answer a = Send(method, "/play/changing.js", {"If-None-Match: " + c.ifNoneMatch});
            EXPECT_EQ(a.status, c.status) << method << " " << c.ifNoneMatch << "\n" << a.raw;
            // A 304 has no body but must repeat the tag and the caching, so the browser can renew
            // the copy it holds.
            if (c.status == 304) {
                EXPECT_EQ(a.body, "") << c.ifNoneMatch;
                EXPECT_EQ(a.Header("etag"), tag);
                EXPECT_EQ(a.Header("cache-control"), SHORT);
            }
        }
    }
    // The compressed copy has a tag of its own: the plain file's does not answer for it.
    Answer gz = Send("GET", "/play/kanafall.js", {"Accept-Encoding: gzip"});
    Answer plain = Send("GET", "/play/kanafall.js");
    EXPECT_EQ(
        Send("GET", "/play/kanafall.js", {"Accept-Encoding: gzip", "If-None-Match: " + gz.Header("etag")})
            .status,
        304);
    EXPECT_EQ(
        Send("GET", "/play/kanafall.js", {"Accept-Encoding: gzip", "If-None-Match: " + plain.Header("etag")})
            .status,
        200);
    // A new build in place: a new tag, and the new file.
    Write(Site() / "changing.js", "second build");
    // The old tag is sent on purpose: a server that still went by the first content would answer
    // 304 here.
    Answer second = Send("GET", "/play/changing.js", {"If-None-Match: " + tag});
    EXPECT_EQ(second.status, 200) << second.raw;
    EXPECT_EQ(second.body, "second build");
    EXPECT_NE(second.Header("etag"), tag);
}

TEST_F(WebRootTest, OnlyGetAndHeadAreAnswered) {
    for (const std::string method : {"POST", "PUT", "DELETE", "OPTIONS"}) {
        // The zero length tells the server that no body follows, so it need not wait for one.
        Answer a = Send(method, "/play/index.html", {"Content-Length: 0"});
        EXPECT_EQ(a.status, 405) << method << "\n" << a.raw;
        EXPECT_EQ(a.Header("allow"), "GET, HEAD") << method;
    }
}

TEST_F(WebRootTest, AFileOverTheLimitIsNotSent) {
    // Sparse: no disk is used for it.
    { std::ofstream(Site() / "huge.wasm").put('x'); }
    // The braces above close the stream first, so the file exists with its one byte before it is
    // stretched. 65 MiB must be refused, while the next test has 40 MiB sent, so the limit lies
    // between them.
    fs::resize_file(Site() / "huge.wasm", 65ull * 1024 * 1024);
    Answer a = Send("GET", "/play/huge.wasm");
    EXPECT_EQ(a.status, 500) << a.raw.substr(0, 300);
    // A few KiB at most: the refusal must come before any large part of the file is sent. The
    // small request after it shows that the server still answers.
    EXPECT_LT(a.raw.size(), 4096u);
    EXPECT_EQ(Send("GET", "/play/notes.txt").status, 200);
}

TEST_F(WebRootTest, ALargeFileArrivesWholeWithoutTheServerHoldingIt) {
    // The extra 17 bytes keep the size off any round piece size, so the last piece is a short one.
    std::string bytes(3 * 1024 * 1024 + 17, '\0');
    uint32_t state = 12345;
    for (char& c : bytes) {
        // A fixed seed gives the same bytes on each run, and unsigned overflow simply wraps. The
        // top 8 bits are taken because the low bits of such a sequence repeat quickly. Varied
        // bytes make a lost, doubled or swapped piece show.
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    Write(Site() / "big.wasm", bytes);
    Answer big = Send("GET", "/play/big.wasm");
    EXPECT_EQ(big.status, 200);
    EXPECT_EQ(big.Header("content-length"), std::to_string(bytes.size()));
    // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not megabytes of
    // bytes.
    EXPECT_TRUE(big.body == bytes) << "got " << big.body.size() << " bytes of " << bytes.size();

    // Two clients at once fetch a 40 MiB file (sparse): the server reads it a piece at a time.
    constexpr uint64_t SIZE = 40ull * 1024 * 1024;
    { std::ofstream(Site() / "zeros.wasm").put('z'); }
    fs::resize_file(Site() / "zeros.wasm", SIZE);
    // A peak does not fall again, so it is read before the clients start. What the 3 MiB answer
    // needed is already in it.
    long before = server->PeakMemoryKiB();
    // Sized before the threads start and not resized after, so each thread writes its own element
    // and needs no lock.
    std::vector<size_t> received(2);
    std::vector<std::thread> clients;
    for (size_t i = 0; i < received.size(); ++i)
        clients.emplace_back([&received, i] { received[i] = Send("GET", "/play/zeros.wasm").body.size(); });
    // Both threads must be joined before their results are read, and before the vector goes away:
    // destroying a running std::thread ends the program.
    for (auto& c : clients)
        c.join();
    for (size_t n : received)
        EXPECT_EQ(n, SIZE);
    // KiB to MiB, rounded down: 20479 KiB gives 19 and passes, 20480 gives 20 and fails. Holding
    // even one of the files whole would add about 40.
    long growthMiB = (server->PeakMemoryKiB() - before) / 1024;
#ifndef KANAFALL_SANITIZED
    // The sanitizers keep freed memory aside for a while (each piece written frees some), so
    // the peak says nothing there; the other builds check it.
    EXPECT_LT(growthMiB, 20) << "the server held the file it sent";
#endif
    // Printed in sanitizer builds too, where the figure is not checked.
    std::cout << "peak memory growth over two 40 MiB answers: " << growthMiB << " MiB\n";
}

// The suite server of ServerFixture has no --web-root.
class WithoutWebRootTest : public ServerFixture {};

// Without a folder to serve, even /play gets 404, not the redirect to /play/ that the other suite
// expects.
TEST_F(WithoutWebRootTest, PlayIsNotFound) {
    for (const std::string path : {"/play/", "/play", "/play/index.html"}) {
        auto answer = client->Get(path, nullptr);
        EXPECT_EQ(answer.http, 404) << path;
    }
}

}  // namespace
}  // namespace kanafall::test
