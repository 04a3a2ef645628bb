// Per-player answers, refusals, limits, TLS and durability.
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <random>
#include <thread>

#include "Secrets.h"
#include "ServerFixture.h"

namespace kanafall::test {
namespace {

using nlohmann::json;

class ServerSecurityTest : public ServerFixture {
  protected:
    // The id of the first group of the player's first library deck.
    int FirstGroup(const std::string& token, int subdeckIndex = 0, int groupIndex = 0) {
        auto decks = client->Get("/game/userdecks.json?page=1", token.c_str()).Json();
        auto subdecks =
            client
                ->Get("/game/userdecks/" + std::to_string(decks["data"][0].value("id", 0)) + ".json",
                      token.c_str())
                .Json();
        auto groups =
            client
                ->Get("/game/subdecks/" + std::to_string(subdecks["data"][subdeckIndex].value("id", 0)) +
                          "/groups.json",
                      token.c_str())
                .Json();
        return groups["data"][groupIndex].value("id", 0);
    }
    json SaveScore(const std::string& token, int group, const std::string& score) {
        return client
            ->PostForm("/game/groups/" + std::to_string(group) + "/update_score", {{"score", score}},
                       token.c_str())
            .Json();
    }
    // The score the groups list shows for `group`, searched through the player's library.
    int StoredScore(const std::string& token, int group) {
        auto decks = client->Get("/game/userdecks.json?page=1", token.c_str()).Json();
        for (const auto& d : decks["data"]) {
            auto subdecks =
                client->Get("/game/userdecks/" + std::to_string(d.value("id", 0)) + ".json", token.c_str())
                    .Json();
            for (const auto& s : subdecks["data"]) {
                auto groups = client
                                  ->Get("/game/subdecks/" + std::to_string(s.value("id", 0)) + "/groups.json",
                                        token.c_str())
                                  .Json();
                for (const auto& g : groups["data"]) {
                    if (g.value("id", 0) == group) return g.value("score", -1);
                }
            }
        }
        return -1;
    }
};

TEST_F(ServerSecurityTest, EveryAuthenticatedEndpointRefusesMissingAndForgedTokens) {
    std::string real = NewPlayer();
    int group = FirstGroup(real);
    std::string forged = real;
    forged.back() = forged.back() == 'A' ? 'B' : 'A';
    struct Endpoint {
        std::string method, path;
        bool list;
    };
    std::string g = std::to_string(group);
    std::vector<Endpoint> endpoints = {
        {"GET", "/game/check_token.json", false},
        {"GET", "/game/profile.json", false},
        {"POST", "/game/played", false},
        {"GET", "/game/userdecks.json?page=1", true},
        {"GET", "/game/userdecks/1.json?page=1", true},
        {"GET", "/game/decks.json?categories=&page=1", true},
        {"GET", "/game/decks.json?categories=&search=a&page=1", true},
        {"GET", "/game/decks/1.json", true},
        {"GET", "/game/subdecks/1/groups.json", true},
        {"GET", "/game/groups/" + g + "/words.json", true},
        {"GET", "/game/words.json", true},
        {"GET", "/game/subdecks/1/words.json", true},
        {"POST", "/game/groups/" + g + "/update_score", false},
    };
    for (const auto& e : endpoints) {
        for (const char* token : {static_cast<const char*>(nullptr), "", forged.c_str(), "Bearer x"}) {
            std::string what = e.method + " " + e.path + " token=" + (token ? token : "(none)");
            auto answer = e.method == "GET" ? client->Get(e.path, token)
                                            : client->PostForm(e.path, {{"score", "999"}}, token);
            EXPECT_EQ(answer.http, 200) << what;
            auto body = answer.Json();
            const json& auth = e.list ? body["auth"] : body;
            EXPECT_EQ(auth.value("success", true), false) << what;
            EXPECT_EQ(auth.value("status", 0), 401) << what;
            if (e.list) {
                EXPECT_TRUE(body["data"].empty()) << what;
            }
        }
        // and the real token works
        auto ok = e.method == "GET" ? client->Get(e.path, real.c_str())
                                    : client->PostForm(e.path, {{"score", "1"}}, real.c_str());
        auto body = ok.Json();
        EXPECT_EQ((e.list ? body["auth"] : body).value("status", 0), 200) << e.path << ": " << ok.body;
    }
    EXPECT_EQ(StoredScore(real, group), 1) << "only the real token's save counted";
}

TEST_F(ServerSecurityTest, ScoresArePerPlayerAndKeepTheBest) {
    std::string alice = NewPlayer();
    std::string bob = NewPlayer();
    int group = FirstGroup(alice);
    ASSERT_EQ(group, FirstGroup(bob));
    EXPECT_EQ(SaveScore(alice, group, "120").value("success", false), true);
    EXPECT_EQ(StoredScore(alice, group), 120);
    EXPECT_EQ(StoredScore(bob, group), 0);
    EXPECT_EQ(SaveScore(alice, group, "80").value("success", false), true);
    EXPECT_EQ(StoredScore(alice, group), 120) << "a lower score does not replace the best";
    EXPECT_EQ(SaveScore(bob, group, "300").value("success", false), true);
    EXPECT_EQ(StoredScore(alice, group), 120);
    EXPECT_EQ(StoredScore(bob, group), 300);

    for (const std::string& bad : {std::string(""), std::string("abc"), std::string("-5"),
                                   std::string("12.5"), std::string("99999999999")}) {
        EXPECT_EQ(SaveScore(alice, group, bad).value("success", true), false) << bad;
    }
    EXPECT_EQ(StoredScore(alice, group), 120);

    // A group that does not exist (or is outside the library) takes no score.
    auto refused = SaveScore(alice, 99999, "10");
    EXPECT_EQ(refused.value("success", true), false);
    EXPECT_EQ(refused.value("status", 0), 404);
}

TEST_F(ServerSecurityTest, ConcurrentScoreSavesLoseNothing) {
    std::vector<std::string> players = {NewPlayer(), NewPlayer()};
    std::vector<int> groups = {FirstGroup(players[0], 0, 0), FirstGroup(players[0], 0, 1),
                               FirstGroup(players[0], 1, 0)};
    constexpr int THREADS = 8;
    constexpr int SAVES = 15;
    // best[player][group], filled by each thread for what it sent
    std::vector<std::vector<std::vector<int>>> sent(THREADS);
    std::vector<int> failures(THREADS, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t * 7919 + 1));
            sent[t].assign(players.size(), std::vector<int>(groups.size(), 0));
            for (int i = 0; i < SAVES; ++i) {
                size_t p = random() % players.size();
                size_t g = random() % groups.size();
                int score = static_cast<int>(random() % 100000);
                auto body = SaveScore(players[p], groups[g], std::to_string(score));
                if (!body.value("success", false)) ++failures[t];
                sent[t][p][g] = std::max(sent[t][p][g], score);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < THREADS; ++t)
        EXPECT_EQ(failures[t], 0);
    for (size_t p = 0; p < players.size(); ++p) {
        for (size_t g = 0; g < groups.size(); ++g) {
            int best = 0;
            for (int t = 0; t < THREADS; ++t)
                best = std::max(best, sent[t][p][g]);
            EXPECT_EQ(StoredScore(players[p], groups[g]), best) << "player " << p << " group " << g;
        }
    }
}

TEST_F(ServerSecurityTest, OversizedBodyIsRefusedAndNothingStored) {
    std::string email = "big.body@school.example";
    std::string body =
        "email=" + HttpsClient::Escape(email) + "&password=" + std::string(2 * 1024 * 1024, 'a');
    auto answer = client->Request("POST", client->Base() + "/game/new_account",
                                  {"Content-Type: application/x-www-form-urlencoded"}, &body);
    EXPECT_EQ(answer.http, 413);
    EXPECT_EQ(answer.Json().value("success", true), false);
    std::string login = json{{"email", email}, {"password", std::string(2 * 1024 * 1024, 'a')}}.dump();
    auto loginAnswer =
        client->Request("POST", client->Base() + "/game/login_api_user.json",
                        {"Content-Type: application/json", "HTTP_AUTHORIZATION: " + AppHeader()}, &login);
    EXPECT_EQ(loginAnswer.http, 413);
    // Multipart and untyped forms are not under httplib's own form cap, only under ours.
    auto multipart = client->PostMultipart(
        "/game/new_account", {{"email", email}, {"password", std::string(2 * 1024 * 1024, 'a')}});
    EXPECT_EQ(multipart.http, 413);
    auto untyped = client->Request("POST", client->Base() + "/game/new_account", {"Content-Type:"}, &body);
    EXPECT_EQ(untyped.http, 413);
    // Nothing was stored: the address is still free.
    auto created =
        client->PostForm("/game/new_account", {{"email", email}, {"password", "long enough"}}).Json();
    EXPECT_EQ(created.value("success", false), true);
}

// A stranger's guesses used to lock the owner out for an hour; now they slow only the guesser.
TEST_F(ServerSecurityTest, GuessesFromOneClientNeverLockTheOwnerOut) {
    std::string email;
    NewPlayer(&email, "the right one");
    HttpsClient guesser = *client;
    guesser.From("127.0.0.5");
    constexpr int THREADS = 10;
    constexpr int GUESSES = 15;
    Guesses guesses = GuessSideBySide(THREADS, GUESSES, [&](int n) {
        // Each guess claims another client; from a peer that is not a trusted proxy the claim is
        // not believed.
        std::string body = json{{"email", email}, {"password", "guess " + std::to_string(n)}}.dump();
        return guesser.Request(
            "POST", guesser.Base() + "/game/login_api_user.json",
            {"Content-Type: application/json", "Expect:", "HTTP_AUTHORIZATION: " + AppHeader(),
             "X-Forwarded-For: 10.1." + std::to_string(n / 200) + "." + std::to_string(n % 200 + 1)},
            &body);
    });
    EXPECT_EQ(guesses.refused, THREADS * GUESSES) << guesses.odd;
    // Most of the guesses were never checked: the delay after the first few was still running.
    // However slowly a loaded machine sent them, no more were checked than the delays allow.
    auto log = server->Log();
    size_t checked = 0;
    for (size_t at = 0; (at = log.find("login failed for player", at)) != std::string::npos; ++at)
        ++checked;
    EXPECT_LE(checked, MostChecksIn(guesses.seconds)) << guesses.seconds << " s\n" << log;
    EXPECT_NE(log.find("login refused without a password check"), std::string::npos);
    // The guesser waits, even with the right password. It is sent right after a guess the server
    // refused with more than a second of the guesser's delay still to run, so that it falls inside
    // the delay however the guessing above happened to end. Such a refusal comes at the latest just
    // after the next check the throttle allows (a second or two of guessing); the bound on the loop
    // is only there to end it if the throttle never answers that way.
    bool tried = false;
    for (int i = 0; i < 20000 && !tried; ++i) {
        size_t seen = server->Log().size();
        guesser.Login(email, "one more guess", AppHeader());
        std::string added = server->Log().substr(seen);
        size_t at = added.rfind("next check in ");
        if (at == std::string::npos || std::stoi(added.substr(at + 14)) < 2) continue;
        EXPECT_EQ(guesser.Login(email, "the right one", AppHeader()).Json().value("success", true), false);
        tried = true;
    }
    EXPECT_TRUE(tried) << "no guess was refused with two seconds or more of delay to run";
    // The owner, elsewhere, does not wait.
    HttpsClient owner = *client;
    owner.From("127.0.0.6");
    auto login = owner.Login(email, "the right one", AppHeader()).Json();
    EXPECT_EQ(login.value("success", false), true) << login.dump();
    EXPECT_FALSE(login.value("auth_token", "").empty());
}

// What a client puts in a path reaches the log as text that cannot drive a terminal or turn a
// line around: bytes that are not UTF-8 and bidirectional controls are escaped, as controls are,
// while other text is kept as it is.
TEST_F(ServerSecurityTest, TheLogEscapesBytesThatAreNotTextAndBidiControls) {
    struct Case {
        const char* path;
        const char* logged;
    };
    const Case cases[] = {
        {"/%FF%FEa", "/\\xff\\xfea"},
        {"/%9B31m", "/\\x9b31m"},                  // the 8-bit CSI, alone
        {"/%C0%AFx", "/\\xc0\\xafx"},              // an overlong slash
        {"/%E2%80%AEtxt.exe", "/\\u202etxt.exe"},  // right-to-left override
        {"/%E2%80%AA%E2%80%AC%E2%81%A6%E2%81%A9", "/\\u202a\\u202c\\u2066\\u2069"},
        {"/%ED%A0%80s", "/\\xed\\xa0\\x80s"},      // a surrogate
        {"/%E3%81%8B%E3%81%AA", "/\u304b\u306a"},  // kana stay kana
        {"/%C2%9Bx", "/\\u009bx"},                 // C1 control as UTF-8
    };
    for (const auto& c : cases) {
        EXPECT_EQ(client->Get(c.path, nullptr).http, 404) << c.path;
        std::string line = std::string("GET ") + c.logged + " 404";
        std::string log = server->Log();
        EXPECT_NE(log.find(line), std::string::npos) << c.path << " should be logged as " << line;
    }
    std::string log = server->Log();
    for (const char* raw : {"\xff", "\x9b", "\xc0\xaf", "\xe2\x80\xae", "\xe2\x81\xa6", "\xed\xa0\x80"})
        EXPECT_EQ(log.find(raw), std::string::npos) << "raw bytes reached the log";
}

TEST_F(ServerSecurityTest, CertificateIsRefusedWithoutTheLocalCa) {
    HttpsClient untrusting(client->Base(), "");
    auto answer = untrusting.Get("/game/check_token.json", "");
    EXPECT_EQ(answer.curl, CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_TRUE(answer.body.empty());
    // The name must match too: the certificate is for 127.0.0.1, ::1 and localhost only.
    HttpsClient byName("https://localhost:" + std::to_string(server->Port()),
                       (server->DataDir() / "tls" / "ca.pem").string());
    EXPECT_EQ(byName.Get("/game/check_token.json", "").curl, CURLE_OK);
}

TEST_F(ServerSecurityTest, SecretFilesArePrivate) {
    for (const char* name : {"kanafall.db", "tls/server.key"}) {
        struct stat info {};
        ASSERT_EQ(::stat((server->DataDir() / name).c_str(), &info), 0) << name;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    }
    EXPECT_EQ(server->Log().find("correct horse"), std::string::npos) << "no password in the log";
}

// Starts and stops its own servers; the suite's shared one is not used.
class ServerLifecycleTest : public ServerFixture {
  protected:
    static void SetUpTestSuite() {}
    void SetUp() override {}
};

TEST_F(ServerLifecycleTest, RefusesToStartWhenCoverAddressesWouldNameNoReachableHost) {
    // On a wildcard address or behind a TLS proxy, "https:" + cover_url would not reach us.
    for (const std::vector<std::string>& flags : std::vector<std::vector<std::string>>{
             {"--host", "0.0.0.0"}, {"--host", "::"}, {"--insecure-http"}}) {
        ServerProcess refused(MakeTempDir());
        EXPECT_FALSE(refused.Start(flags)) << flags[0];
        EXPECT_EQ(refused.Stop(), 2) << flags[0];
        EXPECT_NE(refused.Log().find("needs --public-url"), std::string::npos) << refused.Log();
        std::filesystem::remove_all(refused.DataDir());
    }
}

// The ready line comes just before the listening loop starts: a stop signal in between must
// still end the server (it used to be lost, and the server ran on).
TEST_F(ServerLifecycleTest, StopsOnASignalThatComesRightAfterTheReadyLine) {
    ServerProcess first(MakeTempDir());
    ASSERT_TRUE(first.Start());
    EXPECT_EQ(first.Stop(), 0);
    for (int round = 0; round < 30; ++round) {
        ServerProcess again(first.DataDir());
        ASSERT_TRUE(again.Start()) << round;
        EXPECT_EQ(again.Stop(), 0) << round;
    }
    std::filesystem::remove_all(first.DataDir());
}

TEST_F(ServerLifecycleTest, RestartKeepsAccountsAndScoresAndMakesAnAppToken) {
    auto dir = ServerFixture::MakeTempDir();
    std::string email = "restart@school.example";
    std::string token;
    int group = 0;
    int subdeck = 0;
    {
        // No --api-token and no environment: the server makes DIR/api_token.
        ::unsetenv("KANAFALL_API_TOKEN");
        ServerProcess first(dir);
        auto outcome = first.Command({"seed"});
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_NE(outcome.out.find("added 6 decks"), std::string::npos) << outcome.out;
        ASSERT_TRUE(first.Start({}, false)) << first.Log();
        std::ifstream tokenFile(dir / "api_token");
        std::string appToken;
        std::getline(tokenFile, appToken);
        EXPECT_TRUE(kanafall::server::Secrets::IsApiTokenForm(appToken)) << appToken;
        struct stat info {};
        ASSERT_EQ(::stat((dir / "api_token").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(first.ListeningLine(), "listening on https://127.0.0.1:" + std::to_string(first.Port()));
        HttpsClient c("https://127.0.0.1:" + std::to_string(first.Port()), (dir / "tls" / "ca.pem").string());
        token = c.PostForm("/game/new_account", {{"email", email}, {"password", "long enough"}})
                    .Json()
                    .value("auth_token", "");
        ASSERT_FALSE(token.empty());
        auto words0 = c.Get("/game/userdecks.json?page=1", token.c_str()).Json();
        auto subdecks = c.Get("/game/userdecks/" + std::to_string(words0["data"][0].value("id", 0)) + ".json",
                              token.c_str())
                            .Json();
        subdeck = subdecks["data"][0].value("id", 0);
        auto groups =
            c.Get("/game/subdecks/" + std::to_string(subdeck) + "/groups.json", token.c_str()).Json();
        group = groups["data"][0].value("id", 0);
        EXPECT_EQ(c.Login(email, "long enough", "Bearer " + appToken).Json().value("success", false), true);
        auto saved = c.PostForm("/game/groups/" + std::to_string(group) + "/update_score",
                                {{"score", "4321"}}, token.c_str());
        ASSERT_EQ(saved.Json().value("success", false), true);
        EXPECT_EQ(first.Stop(), 0) << "a clean stop on SIGTERM";
    }
    {
        ServerProcess second(dir);
        // This start takes the flag's token; the login below must use it.
        ASSERT_TRUE(second.Start()) << second.Log();
        HttpsClient c("https://127.0.0.1:" + std::to_string(second.Port()),
                      (dir / "tls" / "ca.pem").string());
        EXPECT_EQ(c.Get("/game/check_token.json", token.c_str()).Json().value("success", false), true);
        auto login = c.Login(email, "long enough", std::string("Bearer ") + ServerProcess::API_TOKEN).Json();
        EXPECT_EQ(login.value("success", false), true);
        auto catalogue = c.Get("/game/decks.json?categories=&page=1", token.c_str()).Json();
        EXPECT_EQ(catalogue["data"].size(), static_cast<size_t>(ServerFixture::CATALOGUE_DECKS))
            << "not seeded twice";
        auto groups =
            c.Get("/game/subdecks/" + std::to_string(subdeck) + "/groups.json", token.c_str()).Json();
        ASSERT_FALSE(groups["data"].empty());
        EXPECT_EQ(groups["data"][0].value("id", 0), group);
        EXPECT_EQ(groups["data"][0].value("score", 0), 4321);
        second.Stop();
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kanafall::test
