// The driver's start_game op: the checks on its request, an empty selection, and a real start.

#include <gtest/gtest.h>

#include "platform/driver/DriverOps.h"
#include "tests/ingame/GameFixture.h"

namespace {

using kf::test::GameFixture;

// Calls the start_game operation directly with hand-built requests and reads the outcome from the
// thrown DriverError, the error log, the AI and WordSpawner singletons and the objects on screen.
// A refused request must throw and leave AI::ai null. An accepted one answers with its word count,
// and the game is looked at after one frame. TakeErrors empties the log as it reads it, so each
// comparison covers what was logged since the last one.
class StartGame : public GameFixture {
  protected:
    kf::Value Run(kf::Value request) { return (*kf::DriverOps::Find("start_game"))(request); }
    // Both parts are Values rather than strings, so a case can put null or an array where text
    // belongs.
    static kf::Value Request(kf::Value mode, kf::Value words) {
        kf::Value r = kf::Value::MakeObject();
        r.Set("mode", std::move(mode));
        r.Set("words", std::move(words));
        return r;
    }
};

TEST_F(StartGame, RefusesRequestsThatAreNotAWordsAnswer) {
    std::string good = kf::test::WordsBody(kf::test::SampleWords(12));
    struct Case {
        const char* what;
        kf::Value request;
    } cases[] = {
        {"unknown mode", Request("arcade", good)},
        {"missing mode", Request(nullptr, good)},
        {"words not a string", Request("study", kf::Value::MakeArray())},
        {"words not JSON", Request("study", "{not json")},
        {"failed answer", Request("study", kf::test::WordsBody(kf::test::SampleWords(12), false))},
    };
    // A case that throws nothing fails under its own label, and the loop still goes on to the
    // next.
    for (auto& c : cases)
        EXPECT_THROW(Run(c.request), kf::DriverError) << c.what;
    EXPECT_EQ(AI::ai.Get(), nullptr);
}

TEST_F(StartGame, AnEmptySelectionLeavesTheModeChoiceUp) {
    // The request itself is well formed here, so the refusal comes from the selection: the caller
    // gets the exception and the log gets the reason.
    EXPECT_THROW(Run(Request("challenge", kf::test::WordsBody({}))), kf::DriverError);
    EXPECT_EQ(kf::Log::TakeErrors(), std::vector<std::string>{"The selection has no words"});
    // Two frames pass first, so a screen change that was merely queued would show by now.
    Frames(2);
    EXPECT_EQ(engine.ScreenName(), "6-Game");
    EXPECT_NE(engine.Find("ModeSelect"), nullptr);
    EXPECT_EQ(AI::ai.Get(), nullptr);
}

// A word whose kana is empty once trimmed could never be spelled: it is left out of the game
// and named once. A list of nothing else is not played at all.
TEST_F(StartGame, WordsWithNoKanaAreLeftOutAndNamedOnce) {
    std::vector<WordDetail> blank;
    for (const char* kana : {"", " ", "\u3000", " \t\r\n\u00A0"}) {
        WordDetail w;
        // The id is taken before the push, so the four blanks become 900, 901, 902 and 903, the
        // ids the log line must name.
        w.id = 900 + static_cast<int>(blank.size());
        w.meaning = "blank";
        w.kana = kana;
        blank.push_back(w);
    }

    EXPECT_THROW(Run(Request("challenge", kf::test::WordsBody(blank))), kf::DriverError);
    EXPECT_EQ(kf::Log::TakeErrors(),
              (std::vector<std::string>{"Words with no kana left out of the game, ids 900, 901, 902, 903",
                                        "The selection has no words"}));
    EXPECT_EQ(AI::ai.Get(), nullptr);
    EXPECT_NE(engine.Find("ModeSelect"), nullptr);

    std::vector<WordDetail> mixed = kf::test::SampleWords(12);
    // The blanks go in after the third good word, so 16 words are sent and 12 must be counted,
    // with good ones on both sides of the gap.
    mixed.insert(mixed.begin() + 3, blank.begin(), blank.end());
    kf::Value answer = Run(Request("challenge", kf::test::WordsBody(mixed)));
    EXPECT_EQ(answer.Find("words")->AsInt(), 12);
    engine.Step(FRAME_TICKS);
    ASSERT_NE(AI::ai.Get(), nullptr);
    EXPECT_EQ(kf::Log::TakeErrors(),
              std::vector<std::string>{"Words with no kana left out of the game, ids 900, 901, 902, 903"});
    EXPECT_EQ(WordSpawner::item->wordsList.size(), 12u);
    for (const WordRecord& record : WordSpawner::item->wordsList)
        EXPECT_LT(record.id, 900);
}

TEST_F(StartGame, StartsTheChosenModeWithTheGivenWords) {
    for (bool challenge : {true, false}) {
        SCOPED_TRACE(challenge);
        // Each mode gets a new engine, so the second game cannot be mistaken for objects left by
        // the first.
        kf::Engine local;
        local.SetAudioBackend(std::make_unique<kf::HeadlessAudio>());
        kf::Value answer =
            Run(Request(challenge ? "challenge" : "study", kf::test::WordsBody(kf::test::SampleWords(12))));
        EXPECT_EQ(answer.Find("words")->AsInt(), 12);
        local.Step(FRAME_TICKS);
        EXPECT_EQ(local.Find("ModeSelect", true), nullptr);
        ASSERT_NE(AI::ai.Get(), nullptr);
        EXPECT_EQ(AI::ai->challengeMode, challenge);
        // Ten of the twelve words are in play; the other two wait their turn.
        EXPECT_EQ(AI::ai->GetWordsInPlay().size(), 10u);
        // A challenge game drops its first row at once; a study game waits for a swipe.
        EXPECT_EQ(local.FindComponents<Block>(true).size(), challenge ? 8u : 0u);
        EXPECT_EQ(local.Find("StudyPopUp") != nullptr, !challenge);
        EXPECT_TRUE(kf::Log::TakeErrors().empty());
    }
}

}  // namespace
