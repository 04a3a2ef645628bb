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

#include "net/ScoreQueue.h"
#include "playfield/AI.h"
#include "tests/e2e/DriverGame.h"
#include "tests/e2e/PlayerInJapan.h"

namespace {

class StreakDays : public e2e::PlayerInJapan {
  protected:
    void SetUp() override {
        PlayerInJapan::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        OpenGame();
        ResponseDetails::groupSelected = false;
        ResponseDetails::randomPlay = true;
    }
    void TearDown() override {
        PlayerInJapan::TearDown();
        ResponseDetails::randomPlay = false;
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
