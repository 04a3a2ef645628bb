// A game started with a long word list, up to its first frame: the start must grow in step with
// the list, since a server that does not page its lists may send any number of words.

#include <benchmark/benchmark.h>

#include <memory>

#include "app/GameComponents.h"
#include "app/StartGameOp.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/headless/HeadlessAudio.h"
#include "playfield/AI.h"
#include "tests/soak/SoakBot.h"
#include "tests/soak/WordLists.h"

namespace {

std::string LongWordsBody(std::size_t count) {
    const std::vector<WordDetail> sample = kf::test::SampleWords(40);
    std::vector<WordDetail> words;
    words.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        WordDetail w = sample[i % sample.size()];
        w.id = static_cast<int>(i) + 1;
        words.push_back(std::move(w));
    }
    return kf::test::WordsBody(words);
}

void BM_GameStartToFirstFrame(benchmark::State& state) {
    kf::Log::SetEcho(false);
    RegisterGameComponents();
    RegisterStartGameOp();
    const std::string words = LongWordsBody(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        kf::Engine engine;
        engine.SetAudioBackend(std::make_unique<kf::HeadlessAudio>());
        kf::Random::Seed(5);
        kf::test::StartGameOp("challenge", words);
        engine.Step(kf::Clock::TICKS_PER_SECOND / 60);
        if (!AI::ai || AI::ai->GetWordsInPlay().size() != 10) {
            state.SkipWithError("the game did not start with a full bank");
            return;
        }
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GameStartToFirstFrame)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
