/*
 * Runs one server process for a whole test suite and gives its tests a client that speaks HTTPS to
 * it. The server, its client and the skip reason are static: suite setup fills them, SetUp()
 * checks them before each test, and suite teardown empties them for the next suite. The remaining
 * helpers create accounts, send wrong logins from many threads, and work out how many password
 * checks the throttle may allow in that time.
 */
#include "ServerFixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "AccountStore.h"
#include "PostgresCluster.h"
#include "TestStore.h"

namespace kanafall::test {

std::unique_ptr<ServerProcess> ServerFixture::server;
std::unique_ptr<HttpsClient> ServerFixture::client;
std::string ServerFixture::skipped;

std::vector<std::string> OnPostgres::Flags() {
    PostgresCluster* cluster = PostgresCluster::Get();
    if (cluster == nullptr) {
        ServerFixture::skipped = PostgresCluster::Missing();
        return {};
    }
    // An empty list is also what OnSqlite returns, so callers tell a missing PostgreSQL by
    // `skipped`, not by empty flags.
    return {"--database", cluster->NewDatabase()};
}

std::filesystem::path ServerFixture::MakeTempDir() {
    return MakeTestDir("kanafall-server-test");
}

HttpsClient ServerFixture::ClientFor(const ServerProcess& server) {
    return HttpsClient("https://127.0.0.1:" + std::to_string(server.Port()),
                       (server.DataDir() / "tls" / "ca.pem").string());
}

void ServerFixture::StartSuiteServer(const std::vector<std::string>& extra) {
    server = std::make_unique<ServerProcess>(MakeTempDir());
    // After a failed start `client` stays null while `server` is kept, so SetUp() can print its
    // log and teardown can still find its directory.
    if (server->Start(extra)) client = std::make_unique<HttpsClient>(ClientFor(*server));
}

void ServerFixture::TearDownTestSuite() {
    if (!server) return;
    // The process must end before its files are removed, and DataDir() is read before the reset.
    server->Stop();
    std::filesystem::remove_all(server->DataDir());
    server.reset();
    client.reset();
}

void ServerFixture::SetUp() {
    // Comes first because a skipped suite has no client either and would otherwise fail below.
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    ASSERT_TRUE(client != nullptr) << "the server did not start: " << (server ? server->Log() : "");
}

std::string ServerFixture::NewPlayer(std::string* emailOut, const std::string& password) {
    static std::atomic<int> next{0};
    std::string email =
        "player" + std::to_string(next++) + "." + std::to_string(::getpid()) + "@school.example";
    auto answer = client->PostForm("/game/new_account", {{"email", email}, {"password", password}});
    auto body = answer.Json();
    EXPECT_EQ(body.value("success", false), true) << answer.body;
    if (emailOut != nullptr) *emailOut = email;
    return body.value("auth_token", "");
}

ServerFixture::Guesses ServerFixture::GuessSideBySide(
    int threads, int perThread, const std::function<HttpsClient::Answer(int n)>& guess) {
    Guesses result;
    std::atomic<int> refused{0};
    std::mutex oddLock;
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> senders;
    for (int t = 0; t < threads; ++t) {
        senders.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                // Numbers do not overlap: with perThread 4, thread 2 sends guesses 8 to 11.
                HttpsClient::Answer answer = guess(t * perThread + i);
                // A balancer's error page or a dropped connection is no JSON object: it counts as
                // not refused, and the first one is kept to say what came back.
                nlohmann::json body = answer.Json();
                if (body.is_object() && body.value("error", "") == "2000") {
                    ++refused;
                    continue;
                }
                std::lock_guard<std::mutex> hold(oddLock);
                // An object with another error, or none, lands here too.
                if (result.odd.empty())
                    result.odd = "curl " + std::to_string(answer.curl) + ", HTTP " +
                                 std::to_string(answer.http) + ": " + answer.body.substr(0, 300);
            }
        });
    }
    for (auto& sender : senders)
        sender.join();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.refused = refused;
    return result;
}

size_t ServerFixture::MostChecksIn(double seconds) {
    const kanafall::server::AccountStore::ThrottlePolicy policy;
    size_t checks = static_cast<size_t>(policy.freeFailures);
    // After the free ones, check k comes no sooner than (2^k - 1) first delays after the last free one.
    const double first = static_cast<double>(policy.firstDelayMs) / 1000.0;
    const double most = static_cast<double>(policy.maxDelayMs) / 1000.0;
    // With a first delay of 1 s and a cap of 4 s, checks fall at 1, 3, 7 and 11 s, so 8 s adds
    // three. The first delay must be above zero or `waited` never grows.
    for (double waited = first, delay = first; waited <= seconds;
         delay = std::min(delay * 2, most), waited += delay)
        ++checks;
    return checks;
}

}  // namespace kanafall::test
