#pragma once
// A player in Japan on days the test moves by hand: the game in this process and the server's own
// endpoints (GameApi on a SQLite store in a temporary folder, seeded) behind an InProcessServer,
// with one clock for both and a logged-in account. Tests that follow a player over days derive
// from it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "AccountStore.h"
#include "Database.h"
#include "GameApi.h"
#include "PasswordPool.h"
#include "Secrets.h"
#include "SeedLoader.h"
#include "app/GameComponents.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Log.h"
#include "platform/core/PrefsStore.h"
#include "platform/core/System.h"
#include "tests/e2e/DriverGame.h"
#include "tests/e2e/InProcessServer.h"
#include "tests/platform_services/TempDir.h"

namespace e2e {

class PlayerInJapan : public ::testing::Test {
  protected:
    static constexpr const char* EMAIL = "aki@school.example";

    void SetUp() override {
        namespace server = kanafall::server;
        ASSERT_TRUE(server::Secrets::Init());
        kf::Log::SetEcho(false);
        kf::Log::TakeErrors();
        RegisterGameComponents();
        kf::BuildSettings::Set("domain_url", DOMAIN);
        // The player is in Japan, whatever zone the machine is in.
        const char* zone = std::getenv("TZ");
        savedZone = zone ? std::optional<std::string>(zone) : std::nullopt;
        ::setenv("TZ", "JST-9", 1);
        ::tzset();
        kf::System::SetClock([this] { return now; });

        database = server::Database::Open((storeDir.Path() / "kanafall.db").string());
        ASSERT_NE(database, nullptr);
        server::SeedLoader::Load(*database, server::SeedLoader::DefaultDirectory());
        server::GameApi::Settings settings;
        settings.api_token = "00000000-0000-0000-0000-000000000000";
        settings.publicBase = "127.0.0.1:1";
        settings.clockMs = [this] { return now * 1000; };
        api = std::make_unique<server::GameApi>(*database, settings, passwords);
        server::AccountStore accounts(*database);
        const auto player = accounts.CreatePlayer(EMAIL, "hash", now);
        ASSERT_TRUE(player);
        token = accounts.IssueToken(*player, now);
    }
    // The game, logged in as the player, on a data folder of its own.
    void OpenGame() {
        game = std::make_unique<Game>(gameDir.Path());
        auto transport = std::make_unique<InProcessServer>(*api);
        serverSide = transport.get();
        game->engine.SetHttpBackend(std::move(transport));
        game->engine.Prefs().SetString("auth_token", token);
        game->engine.Prefs().SetString("player_email", EMAIL);
    }
    void TearDown() override {
        game.reset();
        api.reset();
        database.reset();
        kf::System::SetClock({});
        if (savedZone) {
            ::setenv("TZ", savedZone->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
        kf::Log::SetEcho(true);
    }

    kf::test::TempDir storeDir;
    kf::test::TempDir gameDir;
    std::unique_ptr<kanafall::server::Database> database;
    kanafall::server::PasswordPool passwords{1, 4};
    std::unique_ptr<kanafall::server::GameApi> api;
    std::string token;
    std::unique_ptr<Game> game;
    InProcessServer* serverSide = nullptr;
    std::optional<std::string> savedZone;
    // 10:00 in Japan on Monday 4 January 2027.
    std::int64_t now = 1799024400;
};

}  // namespace e2e
