#pragma once
// A game on the real game screen, started through the driver's op with a sample word list.

#include <gtest/gtest.h>

#include <algorithm>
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
#include "platform/icu/IcuCollator.h"
#include "playfield/AI.h"
#include "tests/soak/SoakBot.h"
#include "tests/soak/WordLists.h"

namespace kf::test {

class GameFixture : public ::testing::Test {
  protected:
    static constexpr std::int64_t FRAME_TICKS = Clock::TICKS_PER_SECOND / 60;

    GameFixture() {
        Log::SetEcho(false);
        RegisterGameComponents();
        RegisterStartGameOp();
        engine.SetAudioBackend(std::make_unique<HeadlessAudio>());
        engine.SetCollator(std::make_unique<IcuCollator>());
        Random::Seed(42);
        Log::TakeErrors();
    }

    void Start(bool challenge, std::size_t wordCount) {
        StartGameOp(challenge ? "challenge" : "study", WordsBody(SampleWords(wordCount)));
        Frames(1);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.Step(FRAME_TICKS);
    }
    // Steps whole frames until `seconds` of frame time have passed since the call.
    void Seconds(double seconds) { Frames(static_cast<int>(seconds * 60.0 + 0.5)); }

    WordSpawner& Bank() { return *WordSpawner::item.Get(); }

    // The words shown, top slot first.
    std::vector<Word*> Shown() {
        std::vector<Word*> words = AI::ai->GetWordsInPlay();
        std::sort(words.begin(), words.end(),
                  [](Word* a, Word* b) { return a->Obj().Position().y > b->Obj().Position().y; });
        return words;
    }

    Word* AtHeight(float y) {
        for (Word* w : AI::ai->GetWordsInPlay())
            if (std::abs(w->Obj().Position().y - y) < 1e-4f) return w;
        return nullptr;
    }

    Engine engine;
};

}  // namespace kf::test
