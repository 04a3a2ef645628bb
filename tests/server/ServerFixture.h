#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "HttpsClient.h"
#include "ServerProcess.h"

namespace kanafall::test {

// One seeded server per test suite, in a temporary data directory removed afterwards.
class ServerFixture : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static std::filesystem::path MakeTempDir();
    static HttpsClient ClientFor(const ServerProcess& server);

    // Creates an account with a fresh e-mail address and returns its login token.
    std::string NewPlayer(std::string* emailOut = nullptr, const std::string& password = "correct horse");
    static std::string AppHeader() { return std::string("Bearer ") + ServerProcess::API_TOKEN; }

    static std::unique_ptr<ServerProcess> server;
    static std::unique_ptr<HttpsClient> client;

    static constexpr int STARTER_DECKS = 4;
    static constexpr int STARTER_WORDS = 180;
    static constexpr int CATALOGUE_DECKS = 6;
};

}  // namespace kanafall::test
