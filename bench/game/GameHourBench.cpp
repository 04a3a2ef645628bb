// One hour of challenge game time headless, played by the soak bot: games follow one another
// until their frames add up to an hour.

#include <benchmark/benchmark.h>

#include <memory>

#include "app/GameComponents.h"
#include "app/StartGameOp.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/headless/HeadlessAudio.h"
#include "tests/soak/SoakBot.h"
#include "tests/soak/WordLists.h"

namespace {

void BM_OneHourOfChallengePlay(benchmark::State& state) {
    kf::Log::SetEcho(false);
    RegisterGameComponents();
    RegisterStartGameOp();
    const std::string words = kf::test::WordsBody(kf::test::SampleWords(40));
    for (auto _ : state) {
        constexpr long HOUR_FRAMES = 3600L * 60L;
        long frames = 0;
        int games = 0, spelled = 0;
        while (frames < HOUR_FRAMES) {
            kf::Engine engine;
            engine.SetAudioBackend(std::make_unique<kf::HeadlessAudio>());
            kf::Random::Seed(7000 + static_cast<std::uint64_t>(games));
            kf::test::StartGameOp("challenge", words);
            kf::test::BotOptions options;
            options.seed = 7000 + static_cast<std::uint64_t>(games);
            // Whole frames left, with a little over so the limit rounds to the frame count.
            options.maxSeconds = (static_cast<double>(HOUR_FRAMES - frames) + 0.5) / 60.0;
            options.thinkFrames = 24;
            kf::test::SoakBot bot(engine, options);
            bot.Play();
            if (!bot.failures.empty()) {
                state.SkipWithError(bot.failures.front().c_str());
                return;
            }
            frames += bot.frames;
            spelled += bot.wordsSpelled;
            ++games;
        }
        state.counters["games"] = games;
        state.counters["frames"] = static_cast<double>(frames);
        state.counters["wordsSpelled"] = spelled;
        state.counters["usPerFrame"] = benchmark::Counter(
            static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}
BENCHMARK(BM_OneHourOfChallengePlay)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
