// A challenge game and a study game played through the driver, as an outside test tool would:
// start, read the bank, spell a highlighted word by tapping its blocks, miss one, and (in
// challenge mode) run to game over.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "app/StartGameOp.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/driver/Driver.h"
#include "platform/headless/HeadlessAudio.h"
#include "tests/e2e/DriverRequests.h"

namespace {

// Every word's units differ, so tapping "the first block showing a unit" spells it.
constexpr const char* WORDS = R"({"auth":{"success":true,"status":200},"data":[
 {"id":1,"meaning":"cat","kana":"ねこ","kanji":"猫"},{"id":2,"meaning":"dog","kana":"いぬ","kanji":"犬"},
 {"id":3,"meaning":"water","kana":"みず","kanji":"水"},{"id":4,"meaning":"coffee","kana":"コーヒー","kanji":"コーヒー"},
 {"id":5,"meaning":"photo","kana":"しゃしん","kanji":"写真"},{"id":6,"meaning":"stamp","kana":"きって","kanji":"切手"},
 {"id":7,"meaning":"mountain","kana":"やま","kanji":"山"},{"id":8,"meaning":"river","kana":"かわ","kanji":"川"},
 {"id":9,"meaning":"book","kana":"ほん","kanji":"本"},{"id":10,"meaning":"sea","kana":"うみ","kanji":"海"},
 {"id":11,"meaning":"flower","kana":"はな","kanji":"花"},{"id":12,"meaning":"sky","kana":"そら","kanji":"空"}]})";

class GameThroughDriver : public ::testing::Test {
  protected:
    void SetUp() override {
        kf::Log::SetEcho(false);
        kf::Log::TakeErrors();
        RegisterGameComponents();
        RegisterStartGameOp();
        auto recorder = std::make_unique<kf::HeadlessAudio>();
        audio = recorder.get();
        engine.SetAudioBackend(std::move(recorder));
        driver = std::make_unique<kf::Driver>(engine, audio, host);
    }
    void TearDown() override { kf::Log::SetEcho(true); }

    kf::Value Ask(const kf::Value& request) { return e2e::Ask(*driver, request); }
    static kf::Value Op(const char* op) { return e2e::Op(op); }
    void Start(const char* mode) {
        kf::Value r = Op("start_game");
        r.Set("mode", mode);
        r.Set("words", WORDS);
        Ask(r);
    }
    void Step(double seconds) {
        kf::Value r = Op("step");
        r.Set("seconds", seconds);
        Ask(r);
    }
    kf::Value Ai() {
        kf::Value r = Op("inspect");
        r.Set("name", "AI(Clone)");
        kf::Value answer = Ask(r);
        return *(*answer.Find("objects"))[0].Find("components")->Find("AI");
    }
    // The units of the first highlighted word in the bank, or nothing.
    std::vector<std::string> HighlightedWord() { return e2e::HighlightedWord(*driver); }
    void TapBlock(const std::string& unit) {
        kf::Value r = Op("tap");
        r.Set("tag", "Block");
        r.Set("text", unit);
        Ask(r);
    }
    void Spell(const std::vector<std::string>& units) { e2e::Spell(*driver, units); }
    std::vector<std::string> Played() {
        std::vector<std::string> clips;
        kf::Value answer = Ask(Op("audio"));
        for (const auto& p : answer.Find("played")->Items())
            clips.push_back(p.Find("clip")->AsString());
        return clips;
    }
    static bool Has(const std::vector<std::string>& clips, const std::string& clip) {
        return std::find(clips.begin(), clips.end(), clip) != clips.end();
    }
    // Spells highlighted words until one is found, calling in rows when none is.
    bool SpellOneWord(bool swipeForRows) {
        for (int attempt = 0; attempt < 12; ++attempt) {
            auto units = HighlightedWord();
            if (!units.empty()) {
                Spell(units);
                return true;
            }
            if (swipeForRows) {
                kf::Value swipe = Op("swipe");
                swipe.Set("dir", "down");
                Ask(swipe);
            }
            Step(3.0);
        }
        return false;
    }

    kf::Engine engine;
    kf::HeadlessAudio* audio = nullptr;
    kf::DriverHost host;
    std::unique_ptr<kf::Driver> driver;
};

TEST_F(GameThroughDriver, ChallengeGameScoresAWordAndEndsInGameOver) {
    kf::Random::Seed(11);
    Start("challenge");
    Step(3.0);
    EXPECT_EQ(engine.FindAllWithTag("Block").size(), 8u);
    EXPECT_TRUE(Has(Played(), "GameMusic") || audio->Music() != nullptr);

    ASSERT_TRUE(SpellOneWord(false));
    Step(0.1);
    kf::Value ai = Ai();
    EXPECT_GT(ai.Find("score")->AsInt(), 0);
    EXPECT_EQ(ai.Find("score")->AsInt() % 4, 0);
    auto clips = Played();
    EXPECT_TRUE(Has(clips, "Correct1") || Has(clips, "Correct2"));

    // A word of one wrong block: shake, cleared selection, the wrong-answer sound.
    auto units = HighlightedWord();
    if (!units.empty()) {
        TapBlock(units.front());
        TapBlock(units.front());
        EXPECT_TRUE(Has(Played(), "Incorrect"));
    }

    // Rows keep coming until the field overflows.
    for (int i = 0; i < 60 && !Ai().Find("gameOver")->AsBool(); ++i)
        Step(20.0);
    ASSERT_TRUE(Ai().Find("gameOver")->AsBool());
    EXPECT_TRUE(Has(Played(), "GameOver"));
    Step(1.0);
    EXPECT_EQ(kf::Time::TimeScale(), 0.0f);
    kf::Value overlays = Op("inspect");
    overlays.Set("name", "Overlays");
    EXPECT_FALSE(Ask(overlays).Find("objects")->Items().empty());
    EXPECT_TRUE(Ask(Op("log")).Find("lines")->Items().empty());
}

TEST_F(GameThroughDriver, StudyGameWaitsForSwipesAndScoresNothing) {
    kf::Random::Seed(5);
    Start("study");
    Step(2.0);
    EXPECT_TRUE(engine.FindAllWithTag("Block").empty());
    kf::Value swipe = Op("swipe");
    swipe.Set("dir", "down");
    Ask(swipe);
    Step(3.0);
    EXPECT_EQ(engine.FindAllWithTag("Block").size(), 8u);

    Played();
    ASSERT_TRUE(SpellOneWord(true));
    Step(0.1);
    auto clips = Played();
    EXPECT_TRUE(Has(clips, "Correct1") || Has(clips, "Correct2"));
    kf::Value ai = Ai();
    EXPECT_EQ(ai.Find("score")->AsInt(), 0);
    EXPECT_EQ(ai.Find("timer")->AsNumber(), 0.0);
    Step(120.0);
    EXPECT_FALSE(Ai().Find("gameOver")->AsBool());
    EXPECT_TRUE(Ask(Op("log")).Find("lines")->Items().empty());
}

}  // namespace
