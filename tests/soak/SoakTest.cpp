// Plays many seeded games headless and checks the field's invariants after every frame.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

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

// An unset, non-numeric, zero or negative value falls back to 120 games, since atoi gives 0 for
// text it cannot read. "30" runs 30.
int GameCount() {
    const char* env = std::getenv("KANAFALL_SOAK_GAMES");
    int n = env ? std::atoi(env) : 0;
    return n > 0 ? n : 120;
}

TEST(Soak, SeededGamesKeepTheFieldConsistent) {
    kf::Log::SetEcho(false);
    RegisterGameComponents();
    RegisterStartGameOp();
    const std::size_t LIST_SIZES[] = {10, 12, 20, 40, 6, 15};
    int games = GameCount();
    int gameOvers = 0, words = 0, wrong = 0, ice = 0, lightning = 0, wind = 0, pauses = 0;
    for (int g = 0; g < games; ++g) {
        bool challenge = g % 2 == 0;
        std::uint64_t seed = 1000 + static_cast<std::uint64_t>(g);
        kf::Engine engine;
        engine.SetAudioBackend(std::make_unique<kf::HeadlessAudio>());
        // The engine's random numbers and the bot's both start from this game's seed, so the seed
        // printed with a failure identifies its run: game 7 uses 1007.
        kf::Random::Seed(seed);
        // The bot reports lines returned by TakeErrors as failures, so earlier ones are taken out
        // before this game starts.
        kf::Log::TakeErrors();
        // Parity ties sizes to modes: challenge games cycle through 10, 20 and 6 words, study
        // games through 12, 40 and 15.
        std::size_t size = LIST_SIZES[g % std::size(LIST_SIZES)];
        kf::test::StartGameOp(challenge ? "challenge" : "study",
                              kf::test::WordsBody(kf::test::SampleWords(size)));

        kf::test::BotOptions options;
        options.challenge = challenge;
        options.seed = seed;
        options.maxSeconds = challenge ? 150.0 : 60.0;
        // Some players are slow and call rows early, so challenge games also reach game over.
        options.thinkFrames = 12 + static_cast<int>(seed % 5) * 12;
        // 1000 divides by 4, so seed % 4 equals g % 4. Challenge games get 0.06 when that is 2;
        // when it is 0, the block below replaces the value.
        options.swipeDownChance = challenge ? 0.03 * static_cast<double>(seed % 4) : 0.05;
        if (challenge && g % 4 == 0) {
            options.thinkFrames = 60;
            options.swipeDownChance = 0.6;
        }
        // These are the challenge games that skipped the slow settings above.
        options.specialsEveryRow = challenge && g % 4 == 2;
        kf::test::SoakBot bot(engine, options);
        bot.Play();
        for (const std::string& f : bot.failures)
            ADD_FAILURE() << (challenge ? "challenge" : "study") << " game " << g << " (seed " << seed << ", "
                          << size << " words): " << f;
        // A failing game ends the run before its counts are added, while the totals below still
        // compare with the full number of games.
        if (!bot.failures.empty()) break;
        if (challenge && bot.gameOver) {
            ++gameOvers;
            EXPECT_NE(engine.Find("GameOverOverlay(Clone)"), nullptr) << "game " << g;
        }
        words += bot.wordsSpelled;
        wrong += bot.wrongGuesses;
        ice += bot.iceTaps;
        lightning += bot.lightningTaps;
        wind += bot.windTaps;
        pauses += bot.pauses;
    }
    // A bot that never spells or never loses exercises little: make sure the games were real.
    EXPECT_GT(words, games * 3);
    // Totals count across the run, not per game: 120 games need at least 121 wrong guesses and 361
    // words.
    EXPECT_GT(wrong, games);
    EXPECT_GT(gameOvers, 0);
    EXPECT_GT(ice, 0);
    EXPECT_GT(lightning, 0);
    EXPECT_GT(wind, 0);
    EXPECT_GT(pauses, 0);
    std::printf(
        "soak: %d games, %d words spelled, %d wrong guesses, %d game overs, %d ice, %d lightning, %d wind "
        "taps, %d pauses\n",
        games, words, wrong, gameOvers, ice, lightning, wind, pauses);
}

}  // namespace
