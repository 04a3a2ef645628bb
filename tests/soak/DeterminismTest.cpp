// A seeded challenge game, bot moves included, plays the same way every time: two runs end in
// the same state, and that state is the one checked in below.
//
// When a change alters the game's behaviour on purpose (scoring, spawning, timing, the bot), this
// test fails and prints the new hash: check that the change is meant, then set END_STATE_HASH to
// the printed value in the same commit, saying why in its message.

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "app/StartGameOp.h"
#include "ingame/Word.h"
#include "ingame/WordSpawner.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/headless/HeadlessAudio.h"
#include "playfield/AI.h"
#include "playfield/Block.h"
#include "tests/soak/SoakBot.h"
#include "tests/soak/WordLists.h"

namespace {

constexpr std::uint64_t END_STATE_HASH = 0x900080f04bb3a5db;

// Positions to a thousandth of a unit: falling blocks and rising words are caught mid-move.
long Milli(float v) {
    return std::lround(static_cast<double>(v) * 1000.0);
}

// The end of a game as text: the controller's figures, every block (lane, row, kind, kana) and
// the bank (the words shown, top slot first, and the queue).
std::string EndState(kf::Engine& engine) {
    AI* ai = AI::ai.Get();
    WordSpawner* bank = WordSpawner::item.Get();
    if (!ai || !bank) return "no game";
    std::string out = "score " + std::to_string(ai->score) + " level " + std::to_string(ai->level) +
                      " multiplier " + std::to_string(ai->multiplier) + " words " +
                      std::to_string(ai->wordCount) + " timer " + std::to_string(ai->TimerTicks()) +
                      " clock " + std::to_string(engine.GetClock().ScaledNow()) + " over " +
                      std::to_string(ai->gameOver) + "\n";
    std::vector<std::string> blocks;
    for (Block* b : engine.FindComponents<Block>(true)) {
        kf::Vec3 p = b->Obj().Position();
        char line[160];
        std::snprintf(line, sizeof line, "block %+08ld %+08ld %s ", Milli(p.x), Milli(p.y),
                      b->TypeName().c_str());
        blocks.push_back(line + b->Text());
    }
    std::sort(blocks.begin(), blocks.end());
    for (const std::string& b : blocks)
        out += b + "\n";
    std::vector<Word*> words = ai->GetWordsInPlay();
    std::sort(words.begin(), words.end(),
              [](Word* a, Word* b) { return a->Obj().Position().y > b->Obj().Position().y; });
    for (Word* w : words)
        out += "word " + std::to_string(Milli(w->Obj().Position().y)) + " " + std::to_string(w->id) + " " +
               w->kana + "\n";
    out += "queue";
    for (std::int32_t id : bank->nextWordIds)
        out += " " + std::to_string(id);
    return out + "\n";
}

std::uint64_t Fnv1a(const std::string& text) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

struct Played {
    std::string state;
    int words = 0;
    int wrong = 0;
};

Played PlaySeededGame() {
    kf::Engine engine;
    engine.SetAudioBackend(std::make_unique<kf::HeadlessAudio>());
    kf::Random::Seed(2024);
    kf::test::StartGameOp("challenge", kf::test::WordsBody(kf::test::SampleWords(20)));
    kf::test::BotOptions options;
    options.challenge = true;
    options.seed = 2024;
    options.maxSeconds = 75.0;
    options.thinkFrames = 48;
    options.swipeDownChance = 0.3;
    kf::test::SoakBot bot(engine, options);
    bot.Play();
    for (const std::string& f : bot.failures)
        ADD_FAILURE() << f;
    return {EndState(engine), bot.wordsSpelled, bot.wrongGuesses};
}

TEST(Determinism, ASeededChallengeGameEndsInTheCheckedInState) {
    kf::Log::SetEcho(false);
    RegisterGameComponents();
    RegisterStartGameOp();
    Played first = PlaySeededGame();
    Played second = PlaySeededGame();
    // A game that did little proves little: the bot spelled and missed, and blocks are on the field.
    EXPECT_GT(first.words, 3);
    EXPECT_GT(first.wrong, 0);
    EXPECT_NE(first.state.find("block "), std::string::npos);
    ASSERT_EQ(first.state, second.state) << "the same seed played twice ended differently";
    std::uint64_t hash = Fnv1a(first.state);
    char printed[32];
    std::snprintf(printed, sizeof printed, "0x%016" PRIx64, hash);
    EXPECT_EQ(hash, END_STATE_HASH) << "the game now ends in another state; if that is meant, set "
                                       "END_STATE_HASH to "
                                    << printed << " (see the top of this file). End state:\n"
                                    << first.state;
}

}  // namespace
