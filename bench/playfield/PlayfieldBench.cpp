// The frame step of a challenge game with a full field (six rows of eight blocks, ten words in the
// bank, the bank's timers running), and one highlighting pass over the bank.
#include <benchmark/benchmark.h>
#include <memory>

#include "app/GameComponents.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/headless/HeadlessAudio.h"
#include "playfield/AI.h"
#include "playfield/Block.h"
#include "playfield/Spawner.h"
#include "playfield/WordAPI.h"
#include "tests/playfield/TestWords.h"

namespace {

// One sixtieth of a second in clock ticks, so each Step below advances the game by one frame at 60
// frames a second, however long the step really takes.
constexpr std::int64_t FRAME = kf::Clock::TICKS_PER_SECOND / 60;

// Builds the game screen and plays it forward until the field is full. Both benchmarks construct
// their own before their timed loop, so none of this set-up is measured.
class FullField {
  public:
    FullField() {
        RegisterGameComponents();
        kf::Log::SetEcho(false);
        kf::Random::Seed(3);
        engine = std::make_unique<kf::Engine>(kf::EngineOptions{KANAFALL_SOURCE_SCREENS_DIR, {}});
        engine->SetAudioBackend(std::make_unique<kf::HeadlessAudio>());
        engine->LoadScreen("6-Game");
        // The words body must be in place before LoadGameComponents is called.
        WordAPI::wordsJSON = playfield_test::WordsBody(playfield_test::TenWords());
        WordAPI::wordAPI->gameMode = true;
        WordAPI::wordAPI->LoadGameComponents();
        AI::ai->spawnEverySeconds = 1e9f;  // rows come only when called below
        for (int row = 0; row < 6; ++row) {
            // The first pass calls no row itself, so only five of the six are asked for here. The
            // 150 frames after each pass are 2.5 s of game time.
            if (row > 0) Spawner::spawner->SpawnNewBlocks();
            for (int i = 0; i < 150; ++i)
                engine->Step(FRAME);
        }
    }
    ~FullField() { engine.reset(); }
    kf::Engine& Engine() { return *engine; }

  private:
    std::unique_ptr<kf::Engine> engine;
};

void BM_ChallengeFrameFullField(benchmark::State& state) {
    FullField field;
    // Six rows of eight make 48 blocks. Any other count, or a game already over, would time a
    // different load, so the run is refused.
    if (AI::ai->GetBlocksInScene().size() != 48 || AI::ai->gameOver) {
        state.SkipWithError("the field is not six full rows");
        return;
    }
    for (auto _ : state)
        field.Engine().Step(FRAME);
    state.counters["blocks"] = static_cast<double>(AI::ai->GetBlocksInScene().size());
}
BENCHMARK(BM_ChallengeFrameFullField);

void BM_HighlightPass(benchmark::State& state) {
    FullField field;
    for (auto _ : state) {
        AI::ai->HighlightWordsInScene();
        // Makes the compiler treat memory as read here, so the writes of the pass can't be
        // optimised away.
        benchmark::ClobberMemory();
    }
    state.counters["words"] = static_cast<double>(AI::ai->GetWordsInPlay().size());
}
BENCHMARK(BM_HighlightPass);

}  // namespace

BENCHMARK_MAIN();
