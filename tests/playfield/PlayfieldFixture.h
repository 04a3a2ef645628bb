#pragma once
// Play-field tests on the game's own screen file (screens/6-Game.json), started as the words
// answer would start them.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "ingame/Word.h"
#include "ingame/WordSpawner.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Random.h"
#include "platform/core/ui/Label.h"
#include "platform/headless/HeadlessAudio.h"
#include "playfield/AI.h"
#include "playfield/Block.h"
#include "playfield/BlockAnimations.h"
#include "playfield/BlockPanel.h"
#include "playfield/Spawner.h"
#include "playfield/WordAPI.h"
#include "tests/platform/TestScreens.h"
#include "tests/playfield/TestWords.h"

namespace playfield_test {

class Game : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterGameComponents();
        kf::Log::SetEcho(false);
        kf::Log::TakeErrors();
        kf::Random::Seed(7);
        engine = std::make_unique<kf::Engine>(kf::EngineOptions{KANAFALL_SOURCE_SCREENS_DIR, {}});
        auto backend = std::make_unique<kf::HeadlessAudio>();
        audio = backend.get();
        engine->SetAudioBackend(std::move(backend));
    }
    void TearDown() override {
        engine.reset();
        kf::Log::SetEcho(true);
    }

    // Opens the screen and starts a game as the words answer would.
    void StartGame(bool challenge, const std::vector<TestWord>& words = TenWords()) {
        ASSERT_TRUE(engine->LoadScreen(GAME_SCREEN_NAME));
        WordAPI::wordsJSON = WordsBody(words);
        ASSERT_TRUE(WordAPI::wordAPI);
        WordAPI::wordAPI->gameMode = challenge;
        WordAPI::wordAPI->LoadGameComponents();
        ai = AI::ai.Get();
        ASSERT_NE(ai, nullptr);
    }

    void Frames(int n) { kf::test::StepFrames(*engine, n); }
    void Seconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }

    // Steps until no block is falling (or the limit is reached), and one frame more.
    void Settle(int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            Frames(1);
            bool falling = false;
            for (Block* b : ai->GetBlocksInScene())
                falling = falling || b->speed > 0.0f;
            if (!falling) {
                // One more frame, so the spawner sees the row down.
                Frames(1);
                return;
            }
        }
    }

    std::vector<Block*> Blocks() { return ai->GetBlocksInScene(); }

    // A drag with the pointer from the middle of the screen, then a release.
    void Swipe(kf::Vec2 delta) {
        kf::Vec2 start{960, 540};
        engine->GetInput().QueuePointerDown(start);
        Frames(1);
        engine->GetInput().QueuePointerMove(start + delta * 0.5f);
        Frames(1);
        engine->GetInput().QueuePointerMove(start + delta);
        Frames(1);
        engine->GetInput().QueuePointerUp(start + delta);
        Frames(1);
    }

    void Tap(Block* b) { ASSERT_TRUE(engine->Tap(b->Obj())); }

    // Puts a resting block made from `templ` at (x, y); a kana block carries `kana` and counts in
    // the tally, as a spawned one would.
    Block* Place(const kf::TemplateRef& templ, int x, int y, const std::string& kana = "") {
        kf::Object& o = engine->Instantiate(templ, engine->Find("Blocks", true));
        o.SetPosition({static_cast<float>(x), static_cast<float>(y), 0.0f});
        Block* b = o.GetComponent<Block>();
        b->speed = 0.0f;
        if (!kana.empty()) {
            b->SetText(kana);
            ai->kanaInScene[kana] += 1;
        }
        return b;
    }
    Block* PlaceKana(int x, int y, const std::string& kana) {
        return Place(Spawner::spawner->blockTemplate, x, y, kana);
    }
    // Ice, lightning or wind, in the spawner's order.
    enum class Special { Ice = 0, Lightning = 1, Wind = 2 };
    Block* PlaceSpecial(Special kind, int x, int y) {
        return Place(Spawner::spawner->elementalBlocks[static_cast<int>(kind)], x, y);
    }
    // Lays out units left to right in row `y` from lane `x`.
    std::vector<Block*> PlaceRow(int x, int y, const std::vector<std::string>& units) {
        std::vector<Block*> out;
        for (const std::string& u : units)
            out.push_back(PlaceKana(x++, y, u));
        return out;
    }
    // Empties the field and the tally: the test lays out its own blocks.
    void ClearField() {
        for (Block* b : Blocks())
            kf::Destroy(&b->Obj());
        ai->kanaInScene.clear();
        Frames(1);
    }
    int Count(const char* objectName) {
        int n = 0;
        for (const auto& o : engine->Objects())
            n += o->Name() == objectName && !o->Removing() ? 1 : 0;
        return n;
    }

    Block* BlockWithText(const std::string& text, const std::vector<Block*>& exclude = {}) {
        for (Block* b : Blocks()) {
            if (b->Text() != text) continue;
            if (std::find(exclude.begin(), exclude.end(), b) != exclude.end()) continue;
            return b;
        }
        return nullptr;
    }

    Word* WordWithKana(const std::string& kana) {
        for (Word* w : ai->GetWordsInPlay())
            if (w->kana == kana) return w;
        return nullptr;
    }

    // Effects played since the last call (the screen's music is not one).
    std::vector<std::string> Played() {
        std::vector<std::string> clips;
        for (const auto& p : audio->TakePlayed())
            if (p.role != "music") clips.push_back(p.clip);
        return clips;
    }

    // The tally the blocks on the field should give.
    std::map<std::string, int> FieldTally() {
        std::map<std::string, int> tally;
        for (Block* b : Blocks())
            if (!b->elemental) tally[b->Text()] += 1;
        return tally;
    }

    static constexpr const char* GAME_SCREEN_NAME = "6-Game";
    std::unique_ptr<kf::Engine> engine;
    kf::HeadlessAudio* audio = nullptr;
    AI* ai = nullptr;
};

}  // namespace playfield_test
