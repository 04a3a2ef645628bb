// Two engines in one process play a game each, their frames interleaved: each keeps its own guess,
// words and random source, and scores what it scores alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "ingame/Word.h"
#include "ingame/WordSpawner.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/headless/HeadlessAudio.h"
#include "playfield/AI.h"
#include "playfield/Block.h"
#include "playfield/WordAPI.h"
#include "tests/platform/TestScreens.h"
#include "tests/playfield/TestWords.h"

namespace {

using playfield_test::TenWords;
using playfield_test::WordsBody;
using Units = std::vector<std::string>;

// One player's game on an engine of its own. Every call runs as that engine.
class Table {
  public:
    Table() {
        engine = std::make_unique<kf::Engine>(kf::EngineOptions{KANAFALL_SOURCE_SCREENS_DIR, {}});
        engine->SetAudioBackend(std::make_unique<kf::HeadlessAudio>());
    }

    // A challenge whose first row has landed, and the first word of the bank the field spells.
    void Start() {
        kf::Engine::Running running(*engine);
        ASSERT_TRUE(engine->LoadScreen("6-Game"));
        WordAPI::wordsJSON = WordsBody(TenWords());
        WordAPI::wordAPI->gameMode = true;
        WordAPI::wordAPI->LoadGameComponents();
        Frames(150);
        AI* ai = AI::ai.Get();
        ASSERT_NE(ai, nullptr);
        for (Word* w : ai->GetWordsInPlay()) {
            if (!w->highlighted) continue;
            std::vector<Block*> used;
            for (const std::string& unit : w->kanaArray)
                for (Block* b : ai->GetBlocksInScene())
                    if (b->Text() == unit && std::find(used.begin(), used.end(), b) == used.end()) {
                        used.push_back(b);
                        break;
                    }
            if (used.size() != w->kanaArray.size()) continue;
            word = w->kanaArray;
            for (Block* b : used)
                blocks.emplace_back(b);
            break;
        }
        ASSERT_FALSE(word.empty()) << "the first row spells a word";
    }
    // Taps the next unit of the word; after the last, taps it again to submit.
    void TapNext() {
        kf::Engine::Running running(*engine);
        std::size_t i = next < blocks.size() ? next++ : blocks.size() - 1;
        Block* b = blocks[i].Get();
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(engine->Tap(b->Obj()));
        Frames(1);
    }
    bool Done() const { return next >= blocks.size(); }
    Units Guess() {
        kf::Engine::Running running(*engine);
        return WordSpawner::currentGuess;
    }
    int Score() {
        kf::Engine::Running running(*engine);
        return AI::ai->score;
    }
    std::size_t WordsInBank() {
        kf::Engine::Running running(*engine);
        return engine->FindAllWithTag("Word").size();
    }
    void Frames(int n) { kf::test::StepFrames(*engine, n); }

    Units word;

  private:
    std::unique_ptr<kf::Engine> engine;
    std::vector<kf::Ref<Block>> blocks;
    std::size_t next = 0;
};

struct Outcome {
    Units word;
    Units guessMidWord;
    int score;
    std::size_t bank;
};

Outcome PlayAlone() {
    kf::Random::Seed(7);
    Table t;
    t.Start();
    t.TapNext();
    Outcome out{t.word, t.Guess(), 0, 0};
    while (!t.Done())
        t.TapNext();
    t.TapNext();  // the double tap
    t.Frames(30);
    out.score = t.Score();
    out.bank = t.WordsInBank();
    return out;
}

class TwoEngines : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterGameComponents();
        kf::Log::SetEcho(false);
        kf::Log::TakeErrors();
    }
    void TearDown() override { kf::Log::SetEcho(true); }
};

TEST_F(TwoEngines, InterleavedGamesScoreAsEachDoesAlone) {
    const Outcome alone = PlayAlone();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GT(alone.score, 0);
    ASSERT_EQ(alone.guessMidWord, Units{alone.word[0]});

    kf::Random::Seed(7);  // both engines start from the same source, as the lone one did
    Table a, b;
    a.Start();
    a.TapNext();
    b.Start();  // b's new game clears b's guess, not a's
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(a.Guess(), alone.guessMidWord);
    EXPECT_EQ(b.Guess(), Units{});
    EXPECT_EQ(a.word, alone.word);
    EXPECT_EQ(b.word, alone.word) << "b's row came from its own source";

    // The two players tap in turn, frames interleaved.
    while (!a.Done() || !b.Done()) {
        if (!a.Done()) a.TapNext();
        if (!b.Done()) b.TapNext();
    }
    EXPECT_EQ(a.Guess(), alone.word);
    EXPECT_EQ(b.Guess(), alone.word);
    a.TapNext();
    b.Frames(5);
    b.TapNext();
    a.Frames(30);
    b.Frames(30);
    EXPECT_EQ(a.Score(), alone.score);
    EXPECT_EQ(b.Score(), alone.score);
    EXPECT_EQ(a.WordsInBank(), alone.bank);
    EXPECT_EQ(b.WordsInBank(), alone.bank);
    EXPECT_EQ(a.Guess(), Units{});
}

}  // namespace
