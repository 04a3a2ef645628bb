// Clients that try to exhaust the server or confuse its framing: each test starts its own server on
// loopback, sends a bounded amount of traffic and checks that other players are still served.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "RawConnection.h"
#include "ReviewReport.h"
#include "ServerFixture.h"

namespace kanafall::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

class ServerAbuseTest : public ServerFixture {
  protected:
    static void SetUpTestSuite() {}
    void SetUp() override {}
    void TearDown() override {
        if (own) {
            own->Stop();
            std::filesystem::remove_all(own->DataDir());
        }
    }
    // A server of this test's own, with these flags.
    ServerProcess& Start(const std::vector<std::string>& flags = {}) {
        own = std::make_unique<ServerProcess>(MakeTempDir());
        EXPECT_TRUE(own->Start(flags)) << own->Log();
        return *own;
    }
    std::string CaFile() const { return (own->DataDir() / "tls" / "ca.pem").string(); }
    std::string Base() const { return "https://127.0.0.1:" + std::to_string(own->Port()); }
    std::string NewAccount(const std::string& email, const std::string& password) {
        HttpsClient c(Base(), CaFile());
        return c.PostForm("/game/new_account", {{"email", email}, {"password", password}})
            .Json()
            .value("auth_token", "");
    }
    // The first group of the player's first library deck.
    std::string WordsPath(const std::string& token) {
        HttpsClient c(Base(), CaFile());
        auto decks = c.Get("/game/userdecks.json?page=1", token.c_str()).Json();
        auto subdecks = c.Get("/game/userdecks/" + std::to_string(decks["data"][0].value("id", 0)) + ".json",
                              token.c_str())
                            .Json();
        auto groups =
            c.Get("/game/subdecks/" + std::to_string(subdecks["data"][0].value("id", 0)) + "/groups.json",
                  token.c_str())
                .Json();
        return "/game/groups/" + std::to_string(groups["data"][0].value("id", 0)) + "/words.json";
    }
    // A whole login request, as one client sends it on a connection of its own.
    static std::string RawLogin(const std::string& email, const std::string& password) {
        std::string body = json{{"email", email}, {"password", password}}.dump();
        return "POST /game/login_api_user.json HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
               "HTTP_AUTHORIZATION: " +
               AppHeader() + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    static std::string Status(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }
    // The server writes its log line after it acts, so a test that saw the act waits for the line.
    bool LogShows(const std::string& text, std::chrono::milliseconds limit = 3s) const {
        for (auto until = Clock::now() + limit;; std::this_thread::sleep_for(20ms)) {
            if (own->Log().find(text) != std::string::npos) return true;
            if (Clock::now() > until) return false;
        }
    }

    std::unique_ptr<ServerProcess> own;
};

size_t FeedBytes(char* buffer, size_t size, size_t count, void* user) {
    auto* left = static_cast<size_t*>(user);
    size_t n = std::min(size * count, *left);
    std::fill(buffer, buffer + n, 'a');
    *left -= n;
    return n;
}

size_t Keep(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// Chunked bodies used to be read whole into memory whatever their size, from anyone, on any path.
TEST_F(ServerAbuseTest, ChunkedBodyOverTheCapIsRefusedWithoutHoldingIt) {
    auto& server = Start();
    HttpsClient(Base(), CaFile()).Get("/game/check_token.json", "");
    long before = server.PeakMemoryKiB();
    ASSERT_GT(before, 0);
    for (const char* path : {"/game/login_api_user.json", "/game/no_such_path"}) {
        size_t left = 64u << 20;
        std::string body;
        CURL* c = curl_easy_init();
        curl_slist* headers = curl_slist_append(nullptr, "Transfer-Encoding: chunked");
        headers = curl_slist_append(headers, "Content-Type: application/json");
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(c, CURLOPT_URL, (Base() + path).c_str());
        curl_easy_setopt(c, CURLOPT_CAINFO, CaFile().c_str());
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_TIMEOUT, 60L);
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, FeedBytes);
        curl_easy_setopt(c, CURLOPT_READDATA, &left);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Keep);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
        CURLcode rc = curl_easy_perform(c);
        long http = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &http);
        curl_slist_free_all(headers);
        curl_easy_cleanup(c);
        EXPECT_EQ(rc, CURLE_OK) << path << ": " << curl_easy_strerror(rc);
        EXPECT_EQ(http, 413) << path;
        EXPECT_EQ(json::parse(body, nullptr, false).value("error", ""), "4130") << path << ": " << body;
    }
    long growthMiB = (server.PeakMemoryKiB() - before) / 1024;
    EXPECT_LT(growthMiB, 20) << "the server held the body it refused";
    std::cout << "peak memory growth over two 64 MiB chunked bodies: " << growthMiB << " MiB\n";
}

TEST_F(ServerAbuseTest, OversizedContentLengthIsRefusedOnTheHeader) {
    Start();
    RawConnection raw(own->Port(), CaFile());
    ASSERT_TRUE(raw.Connected());
    // The body never comes: the answer must not wait for it.
    raw.Send(
        "POST /game/new_account HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
        "Content-Length: 1073741824\r\n\r\n");
    std::string answer = raw.Read(5s, "\"4130\"");
    EXPECT_EQ(Status(answer), "HTTP/1.1 413 Payload Too Large") << answer;
    EXPECT_NE(answer.find("\"4130\""), std::string::npos) << answer;
}

// Requests that a proxy and this server could read differently, and headers past the limits.
TEST_F(ServerAbuseTest, AmbiguousFramingAndOversizedHeadersAreRefused) {
    Start();
    std::string manyHeaders;
    for (int i = 0; i < 101; ++i)
        manyHeaders += "X-Filler-" + std::to_string(i) + ": a\r\n";
    std::string fillers;  // with Host and Authorization, 100 headers
    for (int i = 0; i < 98; ++i)
        fillers += "X-Filler-" + std::to_string(i) + ": a\r\n";
    std::string token = NewAccount("framing@school.example", "long enough");
    struct Case {
        std::string why, request, status;
    };
    std::string get = "GET /game/check_token.json HTTP/1.1\r\nHost: x\r\nAuthorization: " + token + "\r\n";
    for (const auto& c : std::vector<Case>{
             {"two different lengths",
              "POST /game/forgotten HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nContent-Length: "
              "40\r\n\r\nemail",
              "HTTP/1.1 400 Bad Request"},
             {"length and chunked",
              "POST /game/forgotten HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nTransfer-Encoding: "
              "chunked\r\n\r\n"
              "0\r\n\r\n",
              "HTTP/1.1 400 Bad Request"},
             {"bare CR in a header", get + "X-Odd: a\rb\r\n\r\n", "HTTP/1.1 400 Bad Request"},
             {"NUL in a header value",
              "GET /game/check_token.json HTTP/1.1\r\nHost: x\r\nAuthorization: " + token +
                  std::string("\0garbage", 8) + "\r\n\r\n",
              "HTTP/1.1 400 Bad Request"},
             {"101 headers", "GET /game/check_token.json HTTP/1.1\r\nHost: x\r\n" + manyHeaders + "\r\n",
              "HTTP/1.1 431 Request Header Fields Too Large"},
             {"17 KiB of headers",
              "GET /game/check_token.json HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(17 * 1024, 'a') +
                  "\r\n\r\n",
              "HTTP/1.1 431 Request Header Fields Too Large"},
             {"100 headers are fine", get + fillers + "\r\n", "HTTP/1.1 200 OK"},
         }) {
        RawConnection raw(own->Port(), CaFile());
        ASSERT_TRUE(raw.Connected()) << c.why;
        raw.Send(c.request);
        std::string answer = raw.Read(5s, "}");
        EXPECT_EQ(Status(answer), c.status) << c.why << ": " << answer;
        if (c.status != "HTTP/1.1 200 OK") {
            EXPECT_TRUE(raw.ClosedWithin(5s)) << c.why << ": the rest of the stream is not read as a request";
        } else {
            EXPECT_NE(answer.find("\"success\":true"), std::string::npos) << answer;
        }
    }
    // The first of two lengths used to win and the rest was read as a second request: nothing here
    // may have reached the reset endpoint.
    EXPECT_EQ(own->Log().find("POST /game/forgotten 200"), std::string::npos) << own->Log();
}

// One byte a second on every connection used to hold every worker thread.
TEST_F(ServerAbuseTest, SlowHeadersStarveNoOneAndAreCutOff) {
    Start({"--header-timeout", "2"});
    std::string token = NewAccount("patient@school.example", "long enough");
    std::string words = WordsPath(token);
    // Connections that never send a byte, beside ones that send a byte now and then.
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 100; ++i)
        idle.push_back(std::make_unique<RawConnection>(own->Port(), "", "127.0.0.7"));
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 64; ++i) {
        slow.push_back(std::make_unique<RawConnection>(own->Port(), CaFile(), "127.0.0.2"));
        ASSERT_TRUE(slow.back()->Connected()) << i;
        slow.back()->Send("G");
    }
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        const std::string request = "ET /game/check_token.json HTTP/1.1\r\nHost: x\r\n";
        for (size_t at = 0; at < request.size() && !stop; ++at) {
            for (auto& s : slow)
                s->Send(request.substr(at, 1));
            std::this_thread::sleep_for(200ms);
        }
    });
    HttpsClient legit(Base(), CaFile());
    auto start = Clock::now();
    auto answer = legit.Get(words, token.c_str());
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_EQ(answer.Json()["auth"].value("success", false), true) << answer.body;
    EXPECT_LT(waited.count(), 1000) << "a player waited behind slow clients";
    std::cout << "a request among 64 slow and 100 idle clients took " << waited.count() << " ms\n";
    // Past the header deadline the slow ones are closed, without an answer.
    int closed = 0;
    for (auto& s : slow)
        closed += s->ClosedWithin(8s) ? 1 : 0;
    stop = true;
    trickle.join();
    EXPECT_EQ(closed, 64);
    EXPECT_TRUE(idle.back()->ClosedWithin(3s)) << "idle ones too";
}

TEST_F(ServerAbuseTest, ConnectionsPerClientAreCappedAtAccept) {
    Start({"--max-connections-per-client", "4"});
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 4; ++i)
        idle.push_back(std::make_unique<RawConnection>(own->Port(), "", "127.0.0.3"));
    // Give the server time to take the four before the fifth knocks.
    EXPECT_FALSE(idle.back()->ClosedWithin(300ms)) << "four are allowed";
    RawConnection fifth(own->Port(), "", "127.0.0.3");
    EXPECT_TRUE(fifth.ClosedWithin(3s)) << "the fifth from one address is refused";
    HttpsClient other(Base(), CaFile());
    EXPECT_EQ(other.Get("/game/check_token.json", "").Json().value("status", 0), 401) << "others are served";
    EXPECT_NE(own->Log().find("refused a connection from 127.0.0.3"), std::string::npos) << own->Log();
}

TEST_F(ServerAbuseTest, OpenConnectionsAreCappedInAllAtAccept) {
    Start({"--max-connections", "6"});
    HttpsClient player(Base(), CaFile());
    // Six connections from three addresses, each past its handshake, so the server holds all six.
    std::vector<std::unique_ptr<RawConnection>> open;
    for (const char* source : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
        for (int i = 0; i < 2; ++i) {
            open.push_back(std::make_unique<RawConnection>(own->Port(), CaFile(), source));
            ASSERT_TRUE(open.back()->Connected()) << source << " " << i;
        }
    }
    RawConnection seventh(own->Port(), "", "127.0.0.5");
    EXPECT_TRUE(seventh.ClosedWithin(3s)) << "a seventh connection, from a fresh address, is refused";
    EXPECT_TRUE(
        LogShows("refused a connection from 127.0.0.5: the server has its most connections open "
                 "(1 refused since start)"))
        << own->Log();
    EXPECT_NE(player.Get("/game/check_token.json", "").curl, CURLE_OK) << "no room for a player either";
    // One goes, and the next player is served again (once the server has seen it go).
    open.front().reset();
    HttpsClient::Answer answer;
    for (auto until = Clock::now() + 5s; Clock::now() < until; std::this_thread::sleep_for(50ms)) {
        answer = player.Get("/game/check_token.json", "");
        if (answer.curl == CURLE_OK) break;
    }
    EXPECT_EQ(answer.Json().value("status", 0), 401) << curl_easy_strerror(answer.curl) << " " << answer.body;
    for (size_t i = 1; i < open.size(); ++i) {
        open[i]->Send("GET /game/check_token.json HTTP/1.1\r\nHost: x\r\n\r\n");
        std::string kept = open[i]->Read(5s, "}");
        EXPECT_NE(kept.find("\"error\":\"4010\""), std::string::npos)
            << "the others are still served: " << i << kept;
    }
}

// A kept-alive connection may wait for its next request only so long; one in use is never cut.
TEST_F(ServerAbuseTest, IdleKeptAliveConnectionsAreClosedAtTheirDeadline) {
    // The header deadline stays 10 s: a close within a few seconds is the idle one.
    Start({"--idle-timeout", "1"});
    std::string token = NewAccount("idle@school.example", "long enough");
    RawConnection idle(own->Port(), CaFile());
    ASSERT_TRUE(idle.Connected());
    idle.Send("GET /game/check_token.json HTTP/1.1\r\nHost: x\r\nAuthorization: " + token + "\r\n\r\n");
    std::string answer = idle.Read(5s, "}");
    EXPECT_EQ(Status(answer), "HTTP/1.1 200 OK") << answer;
    EXPECT_NE(answer.find("\"success\":true"), std::string::npos) << answer;
    EXPECT_TRUE(idle.ClosedWithin(4s)) << "kept alive past the idle deadline";

    HttpsSession busy(Base(), CaFile());
    for (auto until = Clock::now() + 3s; Clock::now() < until; std::this_thread::sleep_for(200ms))
        ASSERT_EQ(busy.Get("/game/check_token.json", token).Json().value("success", false), true);
    EXPECT_EQ(busy.Connections(), 1) << "a connection that keeps sending was closed";
}

// Logins past what the password threads and their queue hold are answered "busy" at once.
TEST_F(ServerAbuseTest, FullPasswordQueueAnswersBusyAndRecovers) {
    Start({"--hash-threads", "1", "--hash-queue", "2"});
    std::string email = "queue@school.example";
    ASSERT_FALSE(NewAccount(email, "long enough").empty());
    std::string login = RawLogin(email, "long enough");
    // Handshakes first, then every login at once: one thread and two places cannot take 24.
    std::vector<std::unique_ptr<RawConnection>> clients;
    for (int i = 0; i < 24; ++i) {
        clients.push_back(std::make_unique<RawConnection>(own->Port(), CaFile()));
        ASSERT_TRUE(clients.back()->Connected()) << i;
    }
    for (auto& c : clients)
        c->Send(login);
    const json busyBody = {{"success", false}, {"status", 503}, {"error", "5030"}};
    int busy = 0;
    int loggedIn = 0;
    for (auto& c : clients) {
        std::string answer = c->Read(30s, "}");
        json parsed =
            json::parse(answer.substr(std::min(answer.size(), answer.find("\r\n\r\n"))), nullptr, false);
        if (Status(answer) == "HTTP/1.1 503 Service Unavailable") {
            ++busy;
            EXPECT_NE(answer.find("\r\nRetry-After: 1\r\n"), std::string::npos) << answer;
            EXPECT_EQ(parsed, busyBody) << answer;
        } else {
            ++loggedIn;
            EXPECT_EQ(Status(answer), "HTTP/1.1 200 OK") << answer;
            EXPECT_EQ(parsed.value("success", false), true) << answer;
        }
    }
    std::cout << "24 logins at once on one password thread and a queue of 2: " << loggedIn << " logged in, "
              << busy << " busy\n";
    EXPECT_GE(busy, 1);
    EXPECT_GE(loggedIn, 1);
    EXPECT_TRUE(
        LogShows("busy: every password check is taken and the queue is full (/game/login_api_user.json)"))
        << own->Log();
    // Once the queue has drained, logins and new accounts go through again.
    HttpsClient later(Base(), CaFile());
    EXPECT_EQ(later.Login(email, "long enough", AppHeader()).Json().value("success", false), true);
    EXPECT_FALSE(NewAccount("after@school.example", "long enough").empty());
}

// Clients that give up while their logins wait for the one password thread: their checks are
// dropped unrun (whether they closed plainly or said so over TLS), and the next client is quick.
TEST_F(ServerAbuseTest, QueuedPasswordChecksOfClientsThatLeftAreDropped) {
    Start({"--hash-threads", "1", "--hash-queue", "64"});
    std::string email = "leaving@school.example";
    ASSERT_FALSE(NewAccount(email, "long enough").empty());
    std::string login = RawLogin(email, "long enough");
    constexpr int LEAVING = 20;
    std::vector<std::unique_ptr<RawConnection>> clients;
    for (int i = 0; i < LEAVING; ++i) {
        clients.push_back(std::make_unique<RawConnection>(own->Port(), CaFile()));
        ASSERT_TRUE(clients.back()->Connected()) << i;
    }
    for (auto& c : clients)
        c->Send(login);
    for (size_t i = 0; i < clients.size(); ++i) {
        if (i % 2 == 0) {
            clients[i]->Close();
        } else {
            clients[i].reset();  // gone without a word, as a killed process goes
        }
    }
    HttpsClient next(Base(), CaFile());
    EXPECT_EQ(next.Login(email, "long enough", AppHeader()).Json().value("success", false), true);
    // Each of them was either checked (it was under way when its client left) or dropped.
    auto count = [&](const std::string& text) {
        std::string log = own->Log();
        size_t n = 0;
        for (size_t at = 0; (at = log.find(text, at)) != std::string::npos; ++at)
            ++n;
        return n;
    };
    EXPECT_TRUE(LogShows("dropped a queued password check on /game/login_api_user.json")) << own->Log();
    size_t dropped = count("dropped a queued password check");
    // Both ways of leaving are seen: nearly all of them were still waiting when they left.
    EXPECT_GE(dropped, static_cast<size_t>(LEAVING * 3 / 4)) << own->Log();
}

// HTTP/1.0 keeps a connection only when both sides say so: asked, the answer says it too.
TEST_F(ServerAbuseTest, Http10KeepAliveIsAnsweredAsSuch) {
    Start();
    RawConnection kept(own->Port(), CaFile());
    ASSERT_TRUE(kept.Connected());
    for (int i = 0; i < 2; ++i) {
        kept.Send("GET /healthz HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
        std::string answer = kept.Read(5s, "}");
        EXPECT_EQ(Status(answer), "HTTP/1.1 200 OK") << i << ": " << answer;
        EXPECT_NE(answer.find("\r\nConnection: keep-alive\r\n"), std::string::npos) << i << ": " << answer;
    }
    RawConnection plain(own->Port(), CaFile());
    plain.Send("GET /healthz HTTP/1.0\r\n\r\n");
    std::string answer = plain.Read(5s, "}");
    EXPECT_EQ(Status(answer), "HTTP/1.1 200 OK") << answer;
    EXPECT_EQ(answer.find("keep-alive"), std::string::npos) << answer;
    EXPECT_TRUE(plain.ClosedWithin(3s));
}

TEST_F(ServerAbuseTest, HalfClosedClientStillGetsItsAnswer) {
    // Over TLS, and in plain HTTP as behind a TLS proxy; the body comes in a second write.
    for (bool tls : {true, false}) {
        if (tls) {
            Start();
        } else {
            own->Stop();
            std::filesystem::remove_all(own->DataDir());
            Start({"--insecure-http", "--public-url", "https://games.school.example"});
        }
        RawConnection raw(own->Port(), tls ? CaFile() : "", "127.0.0.1", tls);
        ASSERT_TRUE(raw.Connected());
        raw.Send(
            "POST /game/forgotten HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
            "Content-Length: 27\r\n\r\n");
        raw.Send("email=half%40school.example");
        raw.ShutdownSending();
        std::string answer = raw.Read(5s, "}");
        EXPECT_EQ(Status(answer), "HTTP/1.1 200 OK") << (tls ? "TLS: " : "plain: ") << answer;
        EXPECT_NE(answer.find("\"success\":true"), std::string::npos) << answer;
    }
}

TEST_F(ServerAbuseTest, KeptAliveConnectionServesAnyNumberOfRequests) {
    Start();
    std::string token = NewAccount("steady@school.example", "long enough");
    HttpsSession session(Base(), CaFile());
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(session.Get("/game/check_token.json", token).Json().value("success", false), true) << i;
    EXPECT_EQ(session.Connections(), 1) << "every request should reuse the first connection";
}

// Password checks are slow on purpose; they used to run on the threads that answer everything else.
TEST_F(ServerAbuseTest, LoginFloodLeavesWordsFast) {
    Start();
    std::string email = "flood@school.example";
    std::string token = NewAccount(email, "long enough");
    std::string words = WordsPath(token);
    std::atomic<bool> stop{false};
    std::atomic<int> logins{0};
    std::atomic<int> busy{0};
    std::vector<std::thread> loops;
    for (int i = 0; i < 64; ++i) {
        loops.emplace_back([&] {
            HttpsSession session(Base(), CaFile());
            while (!stop) {
                auto answer = session.Login(email, "long enough", AppHeader());
                if (answer.http == 503) {
                    ++busy;
                    std::this_thread::sleep_for(50ms);  // as its Retry-After asks
                } else if (answer.body.find("\"success\":true") != std::string::npos) {
                    ++logins;
                }
            }
        });
    }
    HttpsSession reader(Base(), CaFile());
    reader.Get(words, token);
    std::this_thread::sleep_for(300ms);  // the flood is under way
    std::vector<double> ms;
    auto until = Clock::now() + 3s;
    while (Clock::now() < until && ms.size() < 400) {
        auto start = Clock::now();
        auto answer = reader.Get(words, token);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (answer.http != 200) ADD_FAILURE() << answer.body;
        std::this_thread::sleep_for(2ms);
    }
    stop = true;
    for (auto& loop : loops)
        loop.join();
    std::sort(ms.begin(), ms.end());
    double p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    std::cout << "words under 64 login loops: " << ms.size() << " requests, p50 " << ms[ms.size() / 2]
              << " ms, p99 " << p99 << " ms; " << logins << " logins, " << busy << " busy answers\n";
    EXPECT_GT(logins.load(), 0);
    // The target is 50 ms; the bound leaves room for a loaded two-core machine (and for the
    // sanitizers, which slow every hash many times over) and still fails by far when password
    // checks take the request threads: seconds.
#ifdef KANAFALL_SANITIZED
    EXPECT_LT(p99, 1000.0);
#else
    EXPECT_LT(p99, 250.0);
#endif
}

// A game's report is a few levels deep: a body nested past a few levels is refused before it is
// built, however deep it goes, while a member nested a little is only ignored.
TEST(ReviewReportBodyTest, ReportsNestedPastAFewLevelsAreRefused) {
    using kanafall::server::ReviewReport;
    const auto report = [](const std::string& extra) {
        return R"({"report":"r","date":"2026-03-02","words":[{"id":5,"spelled":1}],"x":)" + extra + "}";
    };
    EXPECT_TRUE(ReviewReport::Read(report(R"({"a":[1,[2]]})")));
    EXPECT_TRUE(ReviewReport::Read(report(R"("[[[[[[[[[[{{{{")")));
    EXPECT_FALSE(ReviewReport::Read(report("[[[[[[[[1]]]]]]]]")));
    EXPECT_FALSE(ReviewReport::Read(report(std::string(150000, '[') + std::string(150000, ']'))));
}

}  // namespace
}  // namespace kanafall::test
