// Two replicas of the server on one PostgreSQL database behind a TLS-terminating HAProxy, set up
// as docs/deploy.md describes: any replica answers any request.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "PostgresCluster.h"
#include "ServerFixture.h"

extern char** environ;

namespace kanafall::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A loopback socket listening on a port of the kernel's choosing, for the balancer to take over:
// the port stays ours from the moment it is chosen, so no other test can take it in between.
int ListeningSocket(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(fd, 128) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    return fd;
}

std::string HaproxyBinary() {
    for (const char* path : {"/usr/sbin/haproxy", "/usr/bin/haproxy", "/usr/local/sbin/haproxy"}) {
        if (::access(path, X_OK) == 0) return path;
    }
    return "";
}

size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; ++at)
        ++count;
    return count;
}

class ServerReplicaTest : public ServerFixture {
  protected:
    // No suite server: each test starts its own replicas.
    static void SetUpTestSuite() {}
    void SetUp() override {
        if (cluster == nullptr) cluster = PostgresCluster::Get();
        if (cluster == nullptr) GTEST_SKIP() << PostgresCluster::Missing();
        haproxy = HaproxyBinary();
        if (haproxy.empty())
            GTEST_SKIP() << "HAProxy is not installed here (scripts/setup.sh installs it): skipped";
        database = cluster->NewDatabase();

        // The operator's part: one set of TLS files, copied to every replica.
        dirA = MakeTempDir();
        dirB = MakeTempDir();
        {
            ServerProcess maker(dirA);
            ASSERT_TRUE(maker.Start()) << maker.Log();
            maker.Stop();
        }
        fs::copy(dirA / "tls", dirB / "tls", fs::copy_options::recursive);
        ca = (dirA / "tls" / "ca.pem").string();

        a = std::make_unique<ServerProcess>(dirA);
        b = std::make_unique<ServerProcess>(dirB);
        // Started together on an empty database: one migrates and seeds, the other waits for it.
        // Each takes a free port itself; a restarted replica comes back on the one it had.
        bool startedA = false;
        std::thread other([&] { startedA = a->Start(ReplicaFlags(0)); });
        bool startedB = b->Start(ReplicaFlags(0));
        other.join();
        ASSERT_TRUE(startedA) << a->Log();
        ASSERT_TRUE(startedB) << b->Log();
        portA = a->Port();
        portB = b->Port();
        StartBalancer();
    }

    void TearDown() override {
        if (balancer > 0) {
            ::kill(balancer, SIGTERM);
            ::waitpid(balancer, nullptr, 0);
        }
        a.reset();
        b.reset();
        for (const auto& dir : {dirA, dirB, balancerDir}) {
            if (!dir.empty()) fs::remove_all(dir);
        }
    }

    // Port 0: any free port.
    std::vector<std::string> ReplicaFlags(int port) const {
        std::vector<std::string> flags = {"--database", database, "--trusted-proxy", "127.0.0.1"};
        if (port != 0) flags.insert(flags.end(), {"--port", std::to_string(port)});
        return flags;
    }

    void StartBalancer() {
        balancerDir = MakeTempDir();
        std::ofstream(balancerDir / "site.pem") << std::ifstream(dirA / "tls" / "server.pem").rdbuf()
                                                << std::ifstream(dirA / "tls" / "server.key").rdbuf();
        // The balancer listens on a socket it is handed (as this descriptor), already bound.
        constexpr int LISTENER = 7;
        int listener = ListeningSocket(balancerPort);
        ASSERT_GT(balancerPort, 0) << std::strerror(errno);
        std::ofstream(balancerDir / "haproxy.cfg")
            << "global\n"
               "  maxconn 512\n"
               "defaults\n"
               "  mode http\n"
               "  timeout connect 2s\n"
               "  timeout client 30s\n"
               "  timeout server 30s\n"
               // A replica busy on a loaded machine may answer its check slowly; only one that
               // refuses the connection (killed) is taken out at once.
               "  timeout check 10s\n"
               "  option forwardfor\n"
               "  retries 3\n"
               "  option redispatch\n"
               "frontend game\n"
               "  bind fd@"
            << LISTENER << " ssl crt " << (balancerDir / "site.pem").string()
            << "\n"
               "  default_backend replicas\n"
               "backend replicas\n"
               "  balance roundrobin\n"
               "  option httpchk GET /healthz\n"
               "  http-check expect status 200\n"
            << "  server a 127.0.0.1:" << portA << " ssl verify required ca-file " << ca
            << " check inter 200ms fall 1 rise 1\n"
            << "  server b 127.0.0.1:" << portB << " ssl verify required ca-file " << ca
            << " check inter 200ms fall 1 rise 1\n";
        std::string cfg = (balancerDir / "haproxy.cfg").string();
        std::string log = (balancerDir / "haproxy.log").string();
        std::vector<std::string> words = {haproxy, "-f", cfg, "-db"};
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        posix_spawn_file_actions_adddup2(&actions, listener, LISTENER);
        int spawned = posix_spawn(&balancer, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(listener);
        ASSERT_EQ(spawned, 0);
        // Ready once both replicas are seen healthy: every address answers through it.
        lb = std::make_unique<HttpsClient>("https://127.0.0.1:" + std::to_string(balancerPort), ca);
        for (int i = 0; i < 100 && !BothUp(); ++i)
            std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(BothUp()) << std::ifstream(log).rdbuf();
    }

    bool BothUp() const {
        for (int i = 0; i < 4; ++i) {
            if (lb->Get("/healthz", nullptr).http != 200) return false;
        }
        return true;
    }

    HttpsClient Direct(const ServerProcess& replica) const {
        return HttpsClient("https://127.0.0.1:" + std::to_string(replica.Port()), ca);
    }

    std::string NewPlayer(const HttpsClient& via, const std::string& email, const std::string& password) {
        auto answer = via.PostForm("/game/new_account", {{"email", email}, {"password", password}}).Json();
        EXPECT_EQ(answer.value("success", false), true) << answer.dump();
        return answer.value("auth_token", "");
    }

    // The run's shared cluster, unless a test brings its own.
    PostgresCluster* cluster = nullptr;
    std::string haproxy;
    std::string database;
    std::string ca;
    fs::path dirA, dirB, balancerDir;
    int portA = 0, portB = 0, balancerPort = 0;
    std::unique_ptr<ServerProcess> a, b;
    pid_t balancer = -1;
    std::unique_ptr<HttpsClient> lb;
};

TEST_F(ServerReplicaTest, ALoginOnOneReplicaServesOnTheOther) {
    HttpsClient toA = Direct(*a);
    HttpsClient toB = Direct(*b);
    NewPlayer(toB, "both@school.example", "long enough");
    auto login = toA.Login("both@school.example", "long enough", AppHeader()).Json();
    ASSERT_EQ(login.value("success", false), true) << login.dump();
    std::string token = login.value("auth_token", "");
    EXPECT_EQ(toB.Get("/game/check_token.json", token.c_str()).Json().value("success", false), true);
    EXPECT_EQ(toB.Get("/game/profile.json", token.c_str()).Json().value("decks", 0), 4);
    // A best score saved on B is read on A, and the catalogue was seeded once for both.
    auto decks = toB.Get("/game/userdecks.json?page=1", token.c_str()).Json()["data"];
    auto subdeck =
        toB.Get("/game/userdecks/" + std::to_string(decks[0].value("id", 0)) + ".json", token.c_str())
            .Json()["data"][0]
            .value("id", 0);
    std::string groups = "/game/subdecks/" + std::to_string(subdeck) + "/groups.json";
    int64_t group = toB.Get(groups, token.c_str()).Json()["data"][0].value("id", 0);
    auto saved = toB.PostForm("/game/groups/" + std::to_string(group) + "/update_score", {{"score", "420"}},
                              token.c_str());
    EXPECT_EQ(saved.Json().value("success", false), true) << saved.body;
    EXPECT_EQ(toA.Get(groups, token.c_str()).Json()["data"][0].value("score", 0), 420);
    EXPECT_EQ(toA.Get("/game/decks.json?categories=&page=1", token.c_str()).Json()["data"].size(), 6u);
    // Through the balancer, whichever replica answers.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(lb->Get("/game/check_token.json", token.c_str()).Json().value("success", false), true);
    EXPECT_EQ(lb->Get("/game/check_token.json", "not-a-token").Json().value("status", 0), 401);
}

// The throttling counters live in the database: guesses spread over both replicas share one
// budget, and the client address is the one the balancer names, so the owner is not slowed.
TEST_F(ServerReplicaTest, WrongLoginsThroughTheBalancerShareOneBudget) {
    NewPlayer(*lb, "guessed@school.example", "the right one");
    HttpsClient guesser = *lb;
    guesser.From("127.0.0.5");
    constexpr int THREADS = 10;
    constexpr int GUESSES = 15;
    Guesses guesses = GuessSideBySide(THREADS, GUESSES, [&](int n) {
        return guesser.Login("guessed@school.example", "guess " + std::to_string(n), AppHeader());
    });
    EXPECT_EQ(guesses.refused, THREADS * GUESSES) << guesses.odd;
    std::string logA = a->Log();
    std::string logB = b->Log();
    // Both replicas took guesses, and between them checked no more than one server alone would.
    EXPECT_GT(Count(logA, "login failed for player") + Count(logA, "login refused without a password check"),
              0u);
    EXPECT_GT(Count(logB, "login failed for player") + Count(logB, "login refused without a password check"),
              0u);
    EXPECT_LE(Count(logA, "login failed for player") + Count(logB, "login failed for player"),
              MostChecksIn(guesses.seconds))
        << guesses.seconds << " s\n"
        << logA << logB;
    EXPECT_NE((logA + logB).find("from 127.0.0.5"), std::string::npos);
    HttpsClient owner = *lb;
    owner.From("127.0.0.6");
    auto login = owner.Login("guessed@school.example", "the right one", AppHeader()).Json();
    EXPECT_EQ(login.value("success", false), true) << login.dump();
}

// Each replica keeps what it has read of the catalogue: a change made behind the servers' backs
// is not seen, and an import (which announces itself) is seen by every replica at once.
TEST_F(ServerReplicaTest, CatalogueReadsAreKeptUntilAnImportIsAnnounced) {
    HttpsClient toA = Direct(*a);
    HttpsClient toB = Direct(*b);
    std::string token = NewPlayer(toA, "reader@school.example", "long enough");
    auto decks = toA.Get("/game/userdecks.json?page=1", token.c_str()).Json()["data"];
    auto subdeck =
        toA.Get("/game/userdecks/" + std::to_string(decks[0].value("id", 0)) + ".json", token.c_str())
            .Json()["data"][0]
            .value("id", 0);
    int64_t group = toA.Get("/game/subdecks/" + std::to_string(subdeck) + "/groups.json", token.c_str())
                        .Json()["data"][0]
                        .value("id", 0);
    std::string wordsPath = "/game/groups/" + std::to_string(group) + "/words.json";
    std::string catalogue = "/game/decks.json?categories=&page=1";
    auto firstWord = [&](const HttpsClient& replica) {
        return replica.Get(wordsPath, token.c_str()).Json()["data"][0];
    };
    auto catalogueSize = [&](const HttpsClient& replica) {
        return replica.Get(catalogue, token.c_str()).Json()["data"].size();
    };
    std::string meaning = firstWord(toA).value("meaning", "");
    ASSERT_FALSE(meaning.empty());
    for (const HttpsClient* replica : {&toA, &toB})
        ASSERT_EQ(catalogueSize(*replica), 6u);
    firstWord(toB);

    cluster->Run(database, "UPDATE words SET meaning = 'changed unannounced' WHERE id = " +
                               std::to_string(firstWord(toA).value("id", 0)));
    for (const HttpsClient* replica : {&toA, &toB})
        EXPECT_EQ(firstWord(*replica).value("meaning", ""), meaning) << replica->Base() << " read it again";

    std::ofstream(dirA / "extra.csv") << "Extra,1,cat,ねこ,猫\n";
    auto imported = a->Command({"import", "--deck", "Extra", "--type", "Basics", "--categories", "Extra",
                                (dirA / "extra.csv").string()});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    for (const HttpsClient* replica : {&toA, &toB}) {
        bool seen = false;
        for (auto until = std::chrono::steady_clock::now() + 2s;
             !seen && std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(20ms)) {
            seen = catalogueSize(*replica) == 7u;
        }
        EXPECT_TRUE(seen) << replica->Base() << " still shows the catalogue from before the import";
        EXPECT_EQ(firstWord(*replica).value("meaning", ""), "changed unannounced") << replica->Base();
    }
}

// Eight players save rising scores through the balancer while one replica is killed and
// restarted: every acknowledged best is kept, and only the requests in flight at the kill fail.
TEST_F(ServerReplicaTest, AKilledReplicaLosesNoAcknowledgedBest) {
    constexpr int PLAYERS = 8;
    struct Player {
        std::string token;
        std::string groupsPath;
        std::string savePath;
        int acknowledged = -1;
        int serverErrors = 0;
    };
    std::vector<Player> players(PLAYERS);
    for (int p = 0; p < PLAYERS; ++p) {
        auto& player = players[static_cast<size_t>(p)];
        player.token = NewPlayer(*lb, "saver" + std::to_string(p) + "@school.example", "long enough");
        auto decks = lb->Get("/game/userdecks.json?page=1", player.token.c_str()).Json()["data"];
        auto subdeck = lb->Get("/game/userdecks/" + std::to_string(decks[0].value("id", 0)) + ".json",
                               player.token.c_str())
                           .Json()["data"][0]
                           .value("id", 0);
        player.groupsPath = "/game/subdecks/" + std::to_string(subdeck) + "/groups.json";
        int64_t group = lb->Get(player.groupsPath, player.token.c_str()).Json()["data"][0].value("id", 0);
        player.savePath = "/game/groups/" + std::to_string(group) + "/update_score";
    }
    std::atomic<bool> stop{false};
    std::atomic<int> saves{0};
    std::vector<std::thread> savers;
    for (auto& player : players) {
        savers.emplace_back([&] {
            for (int score = 1; !stop; ++score) {
                auto answer =
                    lb->PostForm(player.savePath, {{"score", std::to_string(score)}}, player.token.c_str());
                if (answer.http >= 500) ++player.serverErrors;
                if (answer.http == 200 && answer.Json().value("success", false)) player.acknowledged = score;
                ++saves;
            }
        });
    }
    auto waitForSaves = [&](int more) {
        int target = saves + more;
        for (int i = 0; i < 3000 && saves < target; ++i)
            std::this_thread::sleep_for(10ms);
    };
    waitForSaves(100);
    a->Kill();
    waitForSaves(100);
    ASSERT_TRUE(a->Start(ReplicaFlags(portA))) << a->Log();
    waitForSaves(100);
    stop = true;
    for (auto& saver : savers)
        saver.join();
    int serverErrors = 0;
    for (const auto& player : players) {
        serverErrors += player.serverErrors;
        ASSERT_GT(player.acknowledged, 0);
        auto groups = lb->Get(player.groupsPath, player.token.c_str()).Json();
        EXPECT_EQ(groups["data"][0].value("score", -1), player.acknowledged) << groups.dump();
    }
    // At most the one request each saver had in flight when the replica died.
    EXPECT_LE(serverErrors, PLAYERS);
}

// The same two replicas on a cluster of their own, which the tests restart under them.
class ServerReplicaRestartTest : public ServerReplicaTest {
  protected:
    void SetUp() override {
        own = PostgresCluster::StartOwn();
        if (!own) GTEST_SKIP() << PostgresCluster::Missing();
        cluster = own.get();
        ServerReplicaTest::SetUp();
    }
    void TearDown() override {
        ServerReplicaTest::TearDown();
        own.reset();
    }

    // A player with a deck's first group: what the requests below read and save.
    struct Player {
        std::string token;
        std::string groupsPath;
        std::string savePath;
    };
    Player ReadyPlayer(const std::string& email) {
        Player player;
        player.token = NewPlayer(*lb, email, "long enough");
        auto decks = lb->Get("/game/userdecks.json?page=1", player.token.c_str()).Json()["data"];
        auto subdeck = lb->Get("/game/userdecks/" + std::to_string(decks[0].value("id", 0)) + ".json",
                               player.token.c_str())
                           .Json()["data"][0]
                           .value("id", 0);
        player.groupsPath = "/game/subdecks/" + std::to_string(subdeck) + "/groups.json";
        int64_t group = lb->Get(player.groupsPath, player.token.c_str()).Json()["data"][0].value("id", 0);
        player.savePath = "/game/groups/" + std::to_string(group) + "/update_score";
        return player;
    }

    // Requests side by side leave each replica's pool with more connections than a few players
    // one after another use: those sit idle when the database restarts.
    void FillPools(const Player& player) const {
        std::vector<std::thread> fillers;
        for (int t = 0; t < 16; ++t) {
            fillers.emplace_back([&, t] {
                HttpsClient replica = Direct(t % 2 == 0 ? *a : *b);
                for (int i = 0; i < 20; ++i)
                    replica.Get("/game/words.json", player.token.c_str());
            });
        }
        for (auto& filler : fillers)
            filler.join();
    }

    // True once the balancer has both replicas up again, checked until `until`.
    bool BalancerRegainsBoth(std::chrono::steady_clock::time_point until) const {
        do {
            if (BothUp()) return true;
            std::this_thread::sleep_for(20ms);
        } while (std::chrono::steady_clock::now() < until);
        return BothUp();
    }

    std::unique_ptr<PostgresCluster> own;
};

// Idle replicas hold pooled connections the restart ended: the first requests after it, health
// checks included, are answered all the same, and the balancer has both replicas back at once.
TEST_F(ServerReplicaRestartTest, IdleReplicasAnswerAtOnceAfterTheDatabaseRestarts) {
    Player player = ReadyPlayer("idle@school.example");
    HttpsClient toA = Direct(*a);
    HttpsClient toB = Direct(*b);
    FillPools(player);
    ASSERT_TRUE(cluster->Restart());
    auto back = std::chrono::steady_clock::now();
    int score = 0;
    // One after another, each request would be lent the next connection the restart ended.
    for (int round = 0; round < 10; ++round) {
        for (const HttpsClient* replica : {&toA, &toB}) {
            SCOPED_TRACE(replica->Base() + " round " + std::to_string(round));
            EXPECT_EQ(replica->Get("/healthz", nullptr).http, 200);
            auto words = replica->Get("/game/words.json", player.token.c_str());
            EXPECT_EQ(words.Json()["auth"].value("success", false), true) << words.body;
            auto groups = replica->Get(player.groupsPath, player.token.c_str());
            EXPECT_EQ(groups.Json()["auth"].value("success", false), true) << groups.body;
            auto saved = replica->PostForm(player.savePath, {{"score", std::to_string(++score)}},
                                           player.token.c_str());
            EXPECT_EQ(saved.Json().value("success", false), true) << saved.body;
        }
    }
    auto login = toA.Login("idle@school.example", "long enough", AppHeader());
    EXPECT_EQ(login.Json().value("success", false), true) << login.body;
    EXPECT_TRUE(BalancerRegainsBoth(back + 2s)) << std::ifstream(balancerDir / "haproxy.log").rdbuf();
    EXPECT_EQ(lb->Get(player.groupsPath, player.token.c_str()).Json()["data"][0].value("score", -1), score);
}

// A few players read words and save scores on both replicas, whose pools hold more connections than
// they use, while the database restarts: requests sent once it is back all succeed, and every
// acknowledged best is kept.
TEST_F(ServerReplicaRestartTest, NoRequestFailsOnceTheDatabaseIsBackUnderLoad) {
    constexpr int PLAYERS = 4;
    struct Load {
        Player player;
        int acknowledged = -1;
        int failedAfter = 0;
        std::string firstFailure;
    };
    std::vector<Load> loads(PLAYERS);
    for (int p = 0; p < PLAYERS; ++p)
        loads[static_cast<size_t>(p)].player = ReadyPlayer("loaded" + std::to_string(p) + "@school.example");
    FillPools(loads[0].player);
    using Clock = std::chrono::steady_clock;
    // Set once the restart has returned: the database takes connections from then on.
    std::atomic<Clock::rep> backAt{Clock::time_point::max().time_since_epoch().count()};
    std::atomic<bool> stop{false};
    std::atomic<int> requests{0};
    std::vector<std::thread> players;
    for (int p = 0; p < PLAYERS; ++p) {
        players.emplace_back([&, p] {
            Load& load = loads[static_cast<size_t>(p)];
            HttpsClient replica = Direct(p % 2 == 0 ? *a : *b);
            for (int score = 1; !stop; ++score) {
                auto sent = Clock::now().time_since_epoch().count();
                bool save = score % 2 == 0;
                auto answer = save
                                  ? replica.PostForm(load.player.savePath, {{"score", std::to_string(score)}},
                                                     load.player.token.c_str())
                                  : replica.Get("/game/words.json", load.player.token.c_str());
                auto json = answer.Json();
                bool ok = answer.http == 200 &&
                          (save ? json.value("success", false) : json["auth"].value("success", false));
                if (ok && save) load.acknowledged = score;
                if (!ok && sent >= backAt) {
                    if (load.failedAfter++ == 0)
                        load.firstFailure = std::to_string(answer.http) + " " + answer.body;
                }
                ++requests;
                // A steady trickle: most of the pool sits idle through the restart.
                std::this_thread::sleep_for(50ms);
            }
        });
    }
    auto waitForRequests = [&](int more) {
        int target = requests + more;
        for (int i = 0; i < 3000 && requests < target; ++i)
            std::this_thread::sleep_for(10ms);
    };
    waitForRequests(40);
    bool restarted = cluster->Restart();
    backAt = Clock::now().time_since_epoch().count();
    waitForRequests(80);
    stop = true;
    for (auto& thread : players)
        thread.join();
    ASSERT_TRUE(restarted);
    for (const auto& load : loads) {
        EXPECT_EQ(load.failedAfter, 0) << load.firstFailure;
        ASSERT_GT(load.acknowledged, 0);
        auto groups = lb->Get(load.player.groupsPath, load.player.token.c_str()).Json();
        EXPECT_EQ(groups["data"][0].value("score", -1), load.acknowledged) << groups.dump();
    }
    EXPECT_TRUE(BalancerRegainsBoth(Clock::time_point(Clock::duration(backAt)) + 2s))
        << std::ifstream(balancerDir / "haproxy.log").rdbuf();
}

}  // namespace
}  // namespace kanafall::test
