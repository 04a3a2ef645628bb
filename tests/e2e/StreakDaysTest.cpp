// The daily streak over days the test moves by hand: the game in this process, talking to the
// server's own endpoints (GameApi on a SQLite store in a temporary folder) through a transport
// that hands each request to them, or fails it as a lost connection does. The game's clock and the
// server's are the same clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AccountStore.h"
#include "Database.h"
#include "GameApi.h"
#include "PasswordPool.h"
#include "Secrets.h"
#include "SeedLoader.h"
#include "net/ScoreQueue.h"
#include "platform/core/PrefsStore.h"
#include "platform/core/System.h"
#include "playfield/AI.h"
#include "tests/e2e/DriverGame.h"
#include "tests/e2e/InProcessServer.h"
#include "tests/platform_services/TempDir.h"

namespace {

namespace server = kanafall::server;
using e2e::DOMAIN;
using e2e::InProcessServer;

class StreakDays : public ::testing::Test {
  protected:
    void SetUp() override {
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
        const auto player = accounts.CreatePlayer("aki@school.example", "hash", now);
        ASSERT_TRUE(player);
        token = accounts.IssueToken(*player, now);

        game = std::make_unique<e2e::Game>(gameDir.Path());
        auto transport = std::make_unique<InProcessServer>(*api);
        serverSide = transport.get();
        game->engine.SetHttpBackend(std::move(transport));
        game->engine.Prefs().SetString("auth_token", token);
        game->engine.Prefs().SetString("player_email", "aki@school.example");
        ResponseDetails::groupSelected = false;
        ResponseDetails::randomPlay = true;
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
        ResponseDetails::randomPlay = false;
        kf::Log::SetEcho(true);
    }

    // A game from the whole library to its end; offline, from the list kept the last time.
    void PlayAGame() {
        game->Load("6-Game");
        game->Tap("Challenge Button");
        game->Idle();
        if (serverSide->offline) {
            ASSERT_EQ(game->Text("ErrorPopup(Clone)/OfflineButton"), "Play offline");
            game->Tap("ErrorPopup(Clone)/OfflineButton");
            game->Step(0.1);
        }
        ASSERT_NE(AI::ai.Get(), nullptr);
        AI::ai->GameOver();
        game->Step(1.0);
        game->Idle();
    }
    std::string ProfileStreak() {
        game->Load("3-Main Menu");
        game->Tap("ProfileButton");
        game->Idle();
        EXPECT_EQ(game->Screen(), "3a-Profile");
        return game->Text("StatStreak/Value");
    }

    kf::test::TempDir storeDir;
    kf::test::TempDir gameDir;
    std::unique_ptr<server::Database> database;
    server::PasswordPool passwords{1, 4};
    std::unique_ptr<server::GameApi> api;
    std::string token;
    std::unique_ptr<e2e::Game> game;
    InProcessServer* serverSide = nullptr;
    std::optional<std::string> savedZone;
    // 10:00 in Japan on Monday 4 January 2027.
    std::int64_t now = 1799024400;
};

TEST_F(StreakDays, ADayPlayedOfflineJoinsTheStreakOnceItIsSent) {
    constexpr std::int64_t DAY = 86400;
    PlayAGame();
    EXPECT_TRUE(ProfileStreak().starts_with("1 Day"));

    now += DAY;
    serverSide->offline = true;
    PlayAGame();
    EXPECT_EQ(ScoreQueue(gameDir.Path()).Days(),
              (std::vector<QueuedDay>{{"2027-01-05", 540, "aki@school.example"}}));

    now += DAY;
    serverSide->offline = false;
    serverSide->sent.clear();
    PlayAGame();
    EXPECT_TRUE(ScoreQueue(gameDir.Path()).Days().empty());
    const auto& sent = serverSide->sent;
    EXPECT_NE(std::find(sent.begin(), sent.end(), "POST /game/played utc_offset=540&date=2027-01-05"),
              sent.end());
    EXPECT_EQ(ProfileStreak(), "3 Days");
}

}  // namespace
