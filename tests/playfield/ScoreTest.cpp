// Score, multiplier chains, levels, the game clock and game over.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ingame/CameraShake.h"
#include "platform/core/Clock.h"
#include "platform/core/ui/Animator.h"
#include "tests/playfield/PlayfieldFixture.h"

using playfield_test::Game;

// Fractions are cut off, not rounded, so 59.99 still shows 59. From one minute on the seconds take
// two digits, and minutes run on past an hour: 3725 = 62 * 60 + 5 gives 62:05.
TEST(ClockLabel, MinutesAppearFromTheFirstFullMinute) {
    struct Case {
        double seconds;
        const char* label;
    };
    for (const Case& c : std::vector<Case>{{0, "0"},
                                           {7.9, "7"},
                                           {59.99, "59"},
                                           {60.0, "1:00"},
                                           {125.4, "2:05"},
                                           {600, "10:00"},
                                           {3725, "62:05"}})
        EXPECT_EQ(AI::FormatClock(kf::Clock::SecondsToTicks(c.seconds)), c.label) << c.seconds;
}

namespace {
// Takes the clips by value and returns the shortened copy. Landings depend on when rows come down,
// so they would blur a check of the scoring sounds.
std::vector<std::string> WithoutLandings(std::vector<std::string> clips) {
    std::erase(clips, "BlockLand");
    return clips;
}
}  // namespace

TEST(GameScreenFile, AScreenWithoutTheScoreLabelDoesNotLoad) {
    // The score would never show: the screen is refused when it is read, not found out in play.
    RegisterGameComponents();
    // A file that cannot be opened gives an empty string here, with no error of its own. For the
    // game screen, the search for the label below catches that.
    auto read = [](const std::string& name) {
        std::ifstream in(std::string(KANAFALL_SOURCE_SCREENS_DIR) + "/" + name + ".json");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    std::string game = read("6-Game");
    // Has to match the file's text exactly, including the space after the colon.
    const std::string label = R"("name": "ScoreValue")";
    ASSERT_NE(game.find(label), std::string::npos);
    kf::test::TempScreens screens;
    // The files the game screen includes.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(KANAFALL_SOURCE_SCREENS_DIR) + "/Shared"))
        screens.Write("Shared/" + entry.path().stem().string(),
                      read("Shared/" + entry.path().stem().string()));
    // Only the name changes; the object and its Label stay. The refusal therefore comes from the
    // lookup by name.
    screens.Write("6-Game", game.replace(game.find(label), label.size(), R"("name": "Score")"));
    kf::Log::SetEcho(false);
    kf::Log::TakeErrors();
    kf::Engine engine({screens.Dir(), {}});
    EXPECT_FALSE(engine.LoadScreen("6-Game"));
    auto errors = kf::Log::TakeErrors();
    // Exactly one error is expected, and its text must lead to the file, the object and the
    // missing part.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(
        errors[0].find(
            "6-Game.json: template 'AI': object 'AI' component 'AI': requires 'ScoreValue' with a Label"),
        std::string::npos)
        << errors[0];
    // This test runs without the fixture, whose TearDown would otherwise turn the echo back on.
    kf::Log::SetEcho(true);
}

TEST_F(Game, ClockCountsWholeFramesWithoutDrift) {
    StartGame(true);
    // 3599 frames at 60 a second are 59.98 s, so the label still reads 59. The next frame must
    // give exactly 60; adding a rounded 1/60 in floating point each frame could miss it.
    Frames(3599);
    EXPECT_EQ(engine->Find("TimeValue")->GetComponent<kf::Label>()->Text(), "59");
    Frames(1);
    EXPECT_EQ(ai->timer, 60.0f);
    EXPECT_EQ(engine->Find("TimeValue")->GetComponent<kf::Label>()->Text(), "1:00");
}

TEST_F(Game, StudyModeHidesTheScoreAndStopsTheClock) {
    StartGame(false);
    Frames(120);
    EXPECT_EQ(ai->timer, 0.0f);
    EXPECT_EQ(ai->timeSinceLastWord, 0.0f);
    // These objects are switched off, not removed, so the search has to include inactive ones.
    for (const char* name : {"ScoreValue", "TimeValue", "LevelValue", "Chart"})
        EXPECT_FALSE(engine->Find(name, true)->ActiveSelf()) << name;
    EXPECT_NE(engine->Find("StudyPopUp"), nullptr);
}

TEST_F(Game, QuickWordsBuildMultiplierChains) {
    StartGame(true);
    auto* animator = engine->Find("multiplierAnimation")->GetComponent<kf::Animator>();
    struct Case {
        double at;
        int multiplier;
        const char* sound;
    };
    // The 4th word of a chain scores x2, later ones x3; a gap of 3 s or more starts a new chain.
    const std::vector<Case> words = {
        {10.0, 1, "Correct1"},     {11.0, 1, "Correct1"}, {12.0, 1, "Correct1"}, {13.0, 2, "2xMultiplier"},
        {14.0, 3, "3xMultiplier"}, {17.5, 1, "Correct1"}, {18.0, 1, "Correct1"}, {21.0, 1, "Correct1"}};
    double now = 0.0;
    int expectedScore = 0;
    Played();
    for (const Case& w : words) {
        // Steps only the time since the previous word, because the table gives times from the
        // start of the game.
        Seconds(w.at - now);
        now = w.at;
        ai->UpdateScore(3);
        // Three units are worth 3 * 4 = 12 points, 24 at x2 and 36 at x3. The word at 17.5 comes
        // 3.5 s after the one before, so it falls back to 12.
        expectedScore += 3 * 4 * w.multiplier;
        EXPECT_EQ(ai->multiplier, w.multiplier) << "word at " << w.at;
        EXPECT_EQ(ai->score, expectedScore) << "word at " << w.at;
        EXPECT_EQ(WithoutLandings(Played()), std::vector<std::string>{w.sound}) << "word at " << w.at;
    }
    // The animation runs for the x2 and the x3 word and stays still for those at x1.
    EXPECT_EQ(animator->PlayCount(), 2);
    EXPECT_EQ(engine->Find("ScoreValue")->GetComponent<kf::Label>()->Text(), std::to_string(expectedScore));
}

TEST_F(Game, ScoreStopsAtTheCap) {
    StartGame(true);
    Frames(1);
    // Ten below a round ten million: the 12 points would give 10000002, which is cut to 9999999.
    ai->score = 9999990;
    ai->UpdateScore(3);
    EXPECT_EQ(ai->score, 9999999);
    Played();
    // Once the score is at the cap, a further word changes nothing: it is not counted and plays no
    // sound.
    int wordCount = ai->wordCount;
    ai->UpdateScore(3);
    EXPECT_EQ(ai->score, 9999999);
    EXPECT_EQ(ai->wordCount, wordCount);
    EXPECT_TRUE(WithoutLandings(Played()).empty());
}

TEST_F(Game, LevelsComeOncePerScoredWord) {
    StartGame(true);
    Frames(1);
    // 195 + 12 = 207 passes the first limit of 200. The level rises by one, the next limit moves
    // to 400 and rows come every 19.5 s.
    ai->score = 195;
    ai->UpdateScore(3);  // 207
    EXPECT_EQ(ai->level, 2);
    EXPECT_EQ(ai->nextlevelLimit, 400);
    EXPECT_EQ(ai->spawnEverySeconds, 19.5f);
    EXPECT_EQ(engine->Find("LevelValue")->GetComponent<kf::Label>()->Text(), "2");

    // Past two thresholds at once: one level now, the other with the next word.
    ai->UpdateScore(70);  // 487
    EXPECT_EQ(ai->level, 3);
    EXPECT_EQ(ai->nextlevelLimit, 600);
    // 590 + 12 = 602 passes the limit of 600.
    ai->score = 590;
    ai->UpdateScore(3);
    EXPECT_EQ(ai->level, 4);

    // Level 10 is the last. The five units add at least 20 points and take the score past 2000,
    // yet level, limit and interval must all stay.
    ai->level = 10;
    ai->spawnEverySeconds = 15.5f;
    ai->nextlevelLimit = 2000;
    ai->score = 1990;
    ai->UpdateScore(5);
    EXPECT_EQ(ai->level, 10);
    EXPECT_EQ(ai->nextlevelLimit, 2000);
    EXPECT_EQ(ai->spawnEverySeconds, 15.5f);
}

TEST_F(Game, GameOverLatchesAndStopsTimeAfterAMoment) {
    StartGame(true);
    Settle();
    // A selection and a running shake are set up first, so that their being cleared by the game
    // over can be seen.
    WordSpawner::currentGuess = {"ね"};
    engine->FindComponent<CameraShake>()->shakeDuration = 0.25f;
    Played();
    ai->GameOver();
    // The second call must have no effect: a single GameOver sound is expected for both.
    ai->GameOver();
    EXPECT_EQ(WithoutLandings(Played()), std::vector<std::string>{"GameOver"});
    EXPECT_TRUE(ai->gameOver);
    EXPECT_TRUE(WordSpawner::currentGuess.empty());
    EXPECT_EQ(engine->FindComponent<CameraShake>(true)->shakeDuration, 0.0f);
    EXPECT_FALSE(engine->Find("Blocks", true)->ActiveSelf());
    for (Block* b : Blocks())
        EXPECT_FALSE(b->touchable);

    // Time runs on for 18 frames, 0.3 s, and stops with the last of them; checking after 17 pins
    // the exact frame.
    Frames(17);
    EXPECT_EQ(kf::Time::TimeScale(), 1.0f);
    Frames(1);
    EXPECT_EQ(kf::Time::TimeScale(), 0.0f);
    float timer = ai->timer;
    // Frames go on being stepped at time scale 0, but the game clock must not advance with them.
    Frames(60);
    EXPECT_EQ(ai->timer, timer);
}
