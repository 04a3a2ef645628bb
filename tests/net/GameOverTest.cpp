// The way out of a game: the game-over overlay with its final score, its new best and score upload, the day
// played reported for the streak, its buttons with the menu music they restore, and the question before
// leaving a paused game.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "audio/MusicManager.h"
#include "ingame/GameOver.h"
#include "platform/core/Clock.h"
#include "platform/core/System.h"
#include "playfield/AI.h"
#include "state/PlayerPrefsManager.h"
#include "tests/net/NetFixture.h"

namespace net_test {
namespace {

// Plays short games against the fake server of the fixture and checks what their ending sends,
// shows and restores. StartChallenge opens the game screen and answers its word request, then
// EndWithScore or a direct call of GameOver ends the game, and CheckReport uses up the report of
// the words. The server hands out requests in order, so the day played has to be answered before a
// score upload can be looked at. What a game is about travels in the static members of
// ResponseDetails, which a test sets before StartChallenge because the word address depends on
// them.
constexpr const char* WORDS = R"([{"id":1,"meaning":"cat","kana":"ねこ","kanji":"猫"},
  {"id":2,"meaning":"dog","kana":"いぬ","kanji":"犬"}])";

// Pins the time zone, the clock and the login, so that the dates, offsets and headers in the
// expected requests are fixed texts. The zone belongs to the whole process, so TearDown has to put
// back what SetUp found.
class GameOverTest : public NetTest {
  protected:
    // Played in Japan, nine hours ahead of UTC, whatever zone the machine is in.
    void SetUp() override {
        NetTest::SetUp();
        const char* zone = std::getenv("TZ");
        // Copied into a string because the later setenv may invalidate the pointer from getenv. An
        // unset variable is kept apart from an empty one, so that TearDown can unset it again.
        savedZone = zone ? std::optional<std::string>(zone) : std::nullopt;
        ::setenv("TZ", "JST-9", 1);
        ::tzset();
        // 20:00 UTC on 3 January 2027: already the 4th in Japan.
        kf::System::SetClock([] { return std::int64_t{1799006400}; });
        // The day played is reported only with a login; the tests that expect the report compare
        // this token with its Authorization header.
        PlayerPrefsManager::SetAuthToken("tok-7");
    }
    void TearDown() override {
        kf::System::SetClock({});
        // The tzset that follows either branch makes the C library read the restored zone;
        // changing the variable alone need not reach later local time calls.
        if (savedZone) {
            ::setenv("TZ", savedZone->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
        NetTest::TearDown();
    }
    // Returns the address the words came from.
    std::string StartChallenge() {
        Load("6-Game");
        Tap("Challenge Button");
        // Read before the reply, which uses up the waiting request. With no request waiting the
        // address is empty, and a caller that compares it fails there.
        std::string url = server->Idle() ? "" : server->Waiting().url;
        Reply(ListBody(true, 200, WORDS));
        Frames(2);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_NE(AI::ai.Get(), nullptr);
        return url;
    }
    // Ends the game; the day played goes to the server first, whatever the score, and is answered.
    void EndWithScore(int score) {
        // Written straight into the running game, so it ends on exactly this score without any
        // word being spelled.
        AI::ai->score = score;
        AI::ai->GameOver();
        Frames(30);
        // A fatal failure here leaves this helper only; the calling test still goes on with its
        // own checks.
        ASSERT_FALSE(server->Idle());
        const kf::HttpRequest played = server->Waiting();
        EXPECT_EQ(played.method, "POST");
        EXPECT_EQ(played.url, std::string(DOMAIN) + "/game/played");
        // The offset is in minutes: 9 hours x 60 = 540. The date is the local one, a day later
        // than the UTC date of the test clock.
        EXPECT_EQ(played.body, "utc_offset=540&date=2027-01-04");
        EXPECT_EQ(Header(played, "Authorization"), "tok-7");
        Reply(R"({"success":true,"status":200})");
        CheckReport();
    }
    // The report of the game's words went too, once: both words of the list were shown and
    // neither was spelled, on the day of the test clock in Japan.
    void CheckReport() {
        // The server keeps these reports apart from the requests that wait for an answer, so they
        // need no reply and do not disturb the order of the others.
        ASSERT_EQ(server->reviews.size(), 1u);
        const kf::HttpRequest report = server->reviews.front();
        // Emptied so that the count of one holds for each game of a test that plays several. The
        // report was copied first, as clearing destroys the element it came from.
        server->reviews.clear();
        EXPECT_EQ(report.method, "POST");
        EXPECT_EQ(report.url, std::string(DOMAIN) + "/game/reviews");
        EXPECT_EQ(Header(report, "Authorization"), "tok-7");
        EXPECT_EQ(report.contentType, "application/json");
        auto body = kf::Value::Parse(report.body);
        ASSERT_TRUE(body && body->IsObject()) << report.body;
        // A missing key gives a default Value instead of a null pointer to follow, so a member
        // left out shows up as a failed comparison.
        const auto member = [](const kf::Value& v, const char* key) {
            const kf::Value* found = v.Find(key);
            return found ? *found : kf::Value();
        };
        EXPECT_EQ(member(*body, "date").AsString(), "2027-01-04");
        EXPECT_EQ(member(*body, "utc_offset").AsInt(), 540);
        // The text differs from what a test could predict, so just its length is compared.
        EXPECT_EQ(member(*body, "report").AsString().size(), 32u);
        const kf::Value words = member(*body, "words");
        ASSERT_EQ(words.Size(), 2u) << report.body;
        for (size_t i = 0; i < words.Size(); ++i) {
            EXPECT_EQ(member(words[i], "shown").AsInt(), 1);
            EXPECT_EQ(member(words[i], "spelled").AsInt(), 0);
            EXPECT_EQ(member(words[i], "missed").AsInt(), 1);
            // A word that was not spelled has no spelling time at all, rather than a time of zero.
            EXPECT_FALSE(words[i].Has("spell_ms"));
        }
    }

    // Empty when TZ was not set before the test.
    std::optional<std::string> savedZone;
};

// The middle case passes the group's 120 by one point and is the new best; an equal 120 is not,
// and neither is 50 in a game without a group.
TEST_F(GameOverTest, OnlyAStrictlyBetterGroupScoreIsShownAndSaved) {
    struct Case {
        bool groupSelected;
        int groupScore;
        int score;
        bool newBest;
    };
    const Case cases[] = {
        {true, 120, 120, false},
        {true, 120, 121, true},
        {false, 0, 50, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.groupScore) + " -> " + std::to_string(c.score));
        ResponseDetails::groupSelected = c.groupSelected;
        ResponseDetails::groupScore = c.groupScore;
        // Set in the case without a group too, which shows that groupSelected decides the address
        // and a leftover group number does not.
        ResponseDetails::selectedGroupID = 31;
        EXPECT_EQ(StartChallenge(), std::string(DOMAIN) + (c.groupSelected ? "/game/groups/31/words.json"
                                                                           : "/game/subdecks/0/words.json"));
        EndWithScore(c.score);
        ASSERT_NE(Find("GameOverOverlay(Clone)"), nullptr);
        EXPECT_EQ(Find("GameOverOverlay(Clone)/HighScore(Clone)") != nullptr, c.newBest);
        // The final score always shows: as the new best when it is one, else as the score.
        kf::Object* finalScore = Find("GameOverOverlay(Clone)/FinalScore");
        ASSERT_NE(finalScore, nullptr);
        // The plain score object stays in the overlay when there is a new best, but is switched
        // off.
        EXPECT_EQ(finalScore->ActiveInHierarchy(), !c.newBest);
        if (!c.newBest) {
            EXPECT_EQ(Text("GameOverOverlay(Clone)/FinalScore/Title"), "Score");
            EXPECT_EQ(Text("GameOverOverlay(Clone)/FinalScore/Value"), std::to_string(c.score));
        }
        if (c.newBest) {
            EXPECT_EQ(Text("GameOverOverlay(Clone)/HighScore(Clone)/Title"), "New best!");
            EXPECT_EQ(Text("GameOverOverlay(Clone)/HighScore(Clone)/Value"), std::to_string(c.score));
            // EndWithScore has already answered the day played, so the request now waiting is the
            // score upload.
            ASSERT_FALSE(server->Idle());
            EXPECT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/groups/31/update_score");
            EXPECT_EQ(server->Waiting().body,
                      "score=" + std::to_string(c.score) + "&utc_offset=540&date=2027-01-04");
            Reply(R"({"success":true,"status":200})");
            // Another game from here is no longer this group's game.
            EXPECT_FALSE(ResponseDetails::groupSelected);
        } else {
            EXPECT_TRUE(server->Idle());
            EXPECT_EQ(ResponseDetails::groupSelected, c.groupSelected);
        }
        EXPECT_TRUE(kf::Log::TakeErrors().empty());
    }
}

// A lost connection and an answer that is not JSON give the same line, while a refusal that can be
// read is logged with its own code.
TEST_F(GameOverTest, AFailedDayReportIsLoggedAndChangesNothingOnScreen) {
    struct Case {
        const char* name;
        std::optional<std::string> answer;  // nothing: the connection fails
        const char* line;
    };
    const Case cases[] = {
        {"no connection", std::nullopt, "Error recording the day played: no answer read"},
        {"login ended", R"({"success":false,"status":401,"error":"4010"})",
         "Error recording the day played: code 4010"},
        {"not JSON", "<html></html>", "Error recording the day played: no answer read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartChallenge();
        AI::ai->GameOver();
        Frames(30);
        ASSERT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/played");
        if (c.answer) {
            Reply(*c.answer);
        } else {
            server->FailConnection();
            Frames(1);
        }
        // The report of the words does not depend on the day played being accepted.
        CheckReport();
        EXPECT_EQ(kf::Log::TakeErrors(), std::vector<std::string>{c.line});
        EXPECT_EQ(Screen(), "6-Game");
        EXPECT_NE(Find("GameOverOverlay(Clone)"), nullptr);
        EXPECT_EQ(Popup(), nullptr);
        // The failed report is not sent a second time.
        EXPECT_TRUE(server->Idle());
    }
}

TEST_F(GameOverTest, WithoutALoginNoDayIsReported) {
    // Replaces the token from SetUp before the game starts.
    PlayerPrefsManager::SetAuthToken("");
    StartChallenge();
    AI::ai->GameOver();
    Frames(30);
    ASSERT_NE(Find("GameOverOverlay(Clone)"), nullptr);
    EXPECT_TRUE(server->Idle());
    EXPECT_TRUE(kf::Log::TakeErrors().empty());
}

// Leaving for the library uses the stored volume, or full volume when none is stored. Another game
// takes the lower of that and 0.2: a stored 0.5 gives 0.2, a stored 0.1 stays 0.1.
TEST_F(GameOverTest, LeavingVolumeIsTheStoredOneForTheLibraryAndAtMostTheMenuLevelForAnotherGame) {
    struct Case {
        std::optional<float> stored;
        float library;
        float again;
    };
    // The case without a stored volume has to come first, since the loop does not remove a value
    // once it is set.
    for (const Case& c : {Case{std::nullopt, 1.0f, 0.2f}, Case{0.5f, 0.5f, 0.2f}, Case{0.1f, 0.1f, 0.1f}}) {
        if (c.stored) Prefs().SetFloat("master_sound_volume", *c.stored);
        EXPECT_FLOAT_EQ(GameOver::ResetVolume(true), c.library);
        EXPECT_FLOAT_EQ(GameOver::ResetVolume(false), c.again);
    }
}

TEST_F(GameOverTest, PlayAgainReopensTheModeChoiceWithTheMenuMusicLow) {
    // Above the menu level, so the 0.2 expected below can come only from the limit.
    Prefs().SetFloat("master_sound_volume", 0.5f);
    StartChallenge();
    EndWithScore(0);
    // The game's time stands still while the overlay is up.
    EXPECT_EQ(kf::Time::TimeScale(), 0.0f);
    Tap("GameOverOverlay(Clone)/PlayAgain");
    Frames(1);
    EXPECT_EQ(Screen(), "6-Game");
    EXPECT_NE(Find("ModeSelect"), nullptr);
    EXPECT_EQ(audio->Music()->clip, "MenuMusic");
    EXPECT_FLOAT_EQ(audio->Music()->volume, 0.2f);
    EXPECT_TRUE(audio->Music()->loop);
    // The words are asked for when a mode is tapped, so reopening the choice sends nothing.
    EXPECT_TRUE(server->Idle());
}

TEST_F(GameOverTest, LibraryButtonRestartsTheClockAndTheMenuTrackAndAsksForTheDecks) {
    StartChallenge();
    EndWithScore(0);
    // Called to empty the list of sounds played so far.
    Clips();
    Tap("GameOverOverlay(Clone)/GOLibraryBtn");
    // Time and music are restored at the tap, while the request for the decks is still unanswered.
    EXPECT_EQ(kf::Time::TimeScale(), 1.0f);
    EXPECT_EQ(audio->Music()->clip, "MenuMusic");
    EXPECT_EQ(Clips().back(), "ButtonClick");
    EXPECT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/userdecks.json?page=1");
    // Both buttons are off during the request, so a second tap cannot start another way out.
    EXPECT_FALSE(Interactable("GameOverOverlay(Clone)/GOLibraryBtn"));
    EXPECT_FALSE(Interactable("GameOverOverlay(Clone)/PlayAgain"));
    Reply(ListBody(true, 200));
    EXPECT_EQ(Screen(), "4-Library");
}

TEST_F(GameOverTest, MenuButtonGoesBackToTheMainMenuWithTheMenuMusic) {
    StartChallenge();
    EndWithScore(0);
    Tap("GameOverOverlay(Clone)/GOMenuBtn");
    Frames(1);
    EXPECT_EQ(Screen(), "3-Main Menu");
    EXPECT_EQ(kf::Time::TimeScale(), 1.0f);
    EXPECT_EQ(audio->Music()->clip, "MenuMusic");
    EXPECT_TRUE(MusicManager::item->menuMusicPlaying);
    // Unlike the library, the main menu opens without a request.
    EXPECT_TRUE(server->Idle());
}

TEST_F(GameOverTest, LeaveQuestionClosesOnNoAndGoesToTheLibraryOnYes) {
    StartChallenge();
    Tap("Pause Button");
    Frames(1);
    Tap("PauseOverlay(Clone)/Library Button/Button");
    Frames(1);
    ASSERT_NE(Find("ExitPopup(Clone)"), nullptr);
    Clips();
    Tap("ExitPopup(Clone)/NoButton");
    Frames(1);
    EXPECT_EQ(Find("ExitPopup(Clone)"), nullptr);
    // No takes away just the question; the game remains paused under it.
    EXPECT_NE(Find("PauseOverlay(Clone)"), nullptr);
    EXPECT_EQ(Clips(), std::vector<std::string>{"ButtonClick"});
    EXPECT_TRUE(server->Idle());

    // The pause overlay takes the question a second time, now to be answered with Yes.
    Tap("PauseOverlay(Clone)/Library Button/Button");
    Frames(1);
    Tap("ExitPopup(Clone)/YesButton");
    EXPECT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/userdecks.json?page=1");
    EXPECT_FALSE(Interactable("ExitPopup(Clone)/YesButton"));
}

}  // namespace
}  // namespace net_test
