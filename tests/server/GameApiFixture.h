#pragma once
// A real GameApi on a store of its own, of the kind the test's parameter names ("Sqlite" or
// "Postgres"), with the server's clock at `now` (seconds) in the test's hands. A test skips when
// that store is not installed here.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "AccountStore.h"
#include "GameApi.h"
#include "PasswordPool.h"
#include "PostgresCluster.h"
#include "Secrets.h"
#include "TestStore.h"

namespace kanafall::test {

class GameApiFixture : public ::testing::TestWithParam<std::string> {
  protected:
    static constexpr const char* APP_TOKEN = "00000000-0000-0000-0000-000000000000";

    // `dirPrefix` names the test's folder; `passwordQueue` is how many password checks may wait.
    GameApiFixture(std::string dirPrefix, std::int64_t start, std::size_t passwordQueue = 4)
        : now(start), passwords(1, passwordQueue), dirPrefix(std::move(dirPrefix)) {}

    void SetUp() override {
        ASSERT_TRUE(server::Secrets::Init());
        dir = MakeTestDir(dirPrefix);
        ASSERT_FALSE(dir.empty());
        database = OpenTestStore(GetParam(), dir);
        if (!database) GTEST_SKIP() << PostgresCluster::Missing();
        FillStore();
        server::GameApi::Settings settings;
        settings.api_token = APP_TOKEN;
        settings.publicBase = "127.0.0.1:1";
        settings.clockMs = [this] { return now * 1000; };
        api = std::make_unique<server::GameApi>(*database, settings, passwords);
    }
    void TearDown() override {
        api.reset();
        database.reset();
        std::filesystem::remove_all(dir);
    }
    // What the store holds before the server is made over it.
    virtual void FillStore() {}

    // A new player, logged in: its login token.
    std::string NewPlayer() {
        server::AccountStore accounts(*database);
        auto id = accounts.CreatePlayer("p" + std::to_string(++players) + "@school.example", "hash", now);
        EXPECT_TRUE(id);
        return id ? accounts.IssueToken(*id, now) : "";
    }

    std::int64_t now;
    std::filesystem::path dir;
    std::unique_ptr<server::Database> database;
    server::PasswordPool passwords;
    std::unique_ptr<server::GameApi> api;
    int players = 0;

  private:
    std::string dirPrefix;
};

}  // namespace kanafall::test
