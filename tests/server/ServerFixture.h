#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "HttpsClient.h"
#include "ServerProcess.h"

namespace kanafall::test {

// One seeded server per test suite, in a temporary data directory removed afterwards.
class ServerFixture : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { StartSuiteServer({}); }
    static void TearDownTestSuite();
    void SetUp() override;
    // Starts the suite's server with these extra flags (the store to use).
    static void StartSuiteServer(const std::vector<std::string>& extra);

    static std::filesystem::path MakeTempDir();
    static HttpsClient ClientFor(const ServerProcess& server);

    // Creates an account with a fresh e-mail address and returns its login token.
    std::string NewPlayer(std::string* emailOut = nullptr, const std::string& password = "correct horse");
    static std::string AppHeader() { return std::string("Bearer ") + ServerProcess::API_TOKEN; }

    // Wrong logins sent side by side: `threads` threads each send `perThread`, `guess(n)` sending
    // guess n (0 to threads × perThread - 1).
    struct Guesses {
        int refused = 0;     // answers that refused the login
        std::string odd;     // the first answer that was no login answer at all, for the message
        double seconds = 0;  // from the first guess sent to the last answer
    };
    static Guesses GuessSideBySide(int threads, int perThread,
                                   const std::function<HttpsClient::Answer(int n)>& guess);
    // The most password checks the login throttle lets one client have in `seconds` of guessing:
    // the free ones, then one each time its doubling delay has run out.
    static size_t MostChecksIn(double seconds);

    static std::unique_ptr<ServerProcess> server;
    static std::unique_ptr<HttpsClient> client;

  public:
    // Set when the suite's store is not installed here: its tests are skipped with this reason.
    static std::string skipped;

    static constexpr int STARTER_DECKS = 4;
    static constexpr int STARTER_WORDS = 180;
    static constexpr int CATALOGUE_DECKS = 6;
};

// The stores a suite can run its server on; `Flags()` names a new empty store each time.
struct OnSqlite {
    static std::vector<std::string> Flags() { return {}; }
};
struct OnPostgres {
    // Empty, with ServerFixture::skipped set, when PostgreSQL is not installed.
    static std::vector<std::string> Flags();
};

// A suite whose server runs on the store `Store`.
template <typename Store>
class ServerFixtureOn : public ServerFixture {
  public:
    static void SetUpTestSuite() {
        auto flags = Store::Flags();
        if (skipped.empty()) StartSuiteServer(flags);
    }
};

struct StoreName {
    template <typename Store>
    static std::string GetName(int) {
        return std::is_same_v<Store, OnPostgres> ? "Postgres" : "Sqlite";
    }
};

}  // namespace kanafall::test
