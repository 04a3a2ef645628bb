#include "ServerFixture.h"

#include <atomic>
#include <cstdlib>

#include "PostgresCluster.h"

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
    return {"--database", cluster->NewDatabase()};
}

std::filesystem::path ServerFixture::MakeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kanafall-server-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

HttpsClient ServerFixture::ClientFor(const ServerProcess& server) {
    return HttpsClient("https://127.0.0.1:" + std::to_string(server.Port()),
                       (server.DataDir() / "tls" / "ca.pem").string());
}

void ServerFixture::StartSuiteServer(const std::vector<std::string>& extra) {
    server = std::make_unique<ServerProcess>(MakeTempDir());
    if (server->Start(extra)) client = std::make_unique<HttpsClient>(ClientFor(*server));
}

void ServerFixture::TearDownTestSuite() {
    if (!server) return;
    server->Stop();
    std::filesystem::remove_all(server->DataDir());
    server.reset();
    client.reset();
}

void ServerFixture::SetUp() {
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

}  // namespace kanafall::test
