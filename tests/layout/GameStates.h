#pragma once
// The moments of a game whose look the layout check covers: the start, a long kana-only word on
// the kanji panel while it grows, the x3 sign while it pulses, a selection and a wrong guess, the
// pause and its dictionary, game over and its review, and a study game. `step(frames)` runs frames (and
// draws, in a window); `check(state)` looks at the frame.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ingame/Word.h"
#include "ingame/WordSpawner.h"
#include "net/WordDetail.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "playfield/AI.h"
#include "playfield/Block.h"
#include "playfield/BlockAnimations.h"
#include "tests/soak/SoakBot.h"
#include "tests/soak/WordLists.h"

namespace kf::test {

inline std::string LayoutWords() {
    std::vector<WordDetail> words = SampleWords(20);
    words[0].meaning = "thank you very much, said politely to someone older";
    words[0].kana = "ありがとうございます";
    words[0].kanji = "ありがとうございます";
    // Sorts near the top of the dictionary, so its row is in view there.
    words[1].meaning = "a long way from home, far from everyone you know";
    return WordsBody(words);
}

inline void WalkGameStates(Engine& engine, const std::function<void(int)>& step,
                           const std::function<void(const std::string&)>& check) {
    // One field every run (blocks, bank order, the shake at a wrong guess), so a frame that fails
    // can be played again as it was.
    kf::Random::Seed(16);
    StartGameOp("challenge", LayoutWords());
    step(150);
    check("start");

    WordSpawner* bank = WordSpawner::item.Get();
    AI* game = AI::ai.Get();
    if (!bank || !game) {
        ADD_FAILURE() << "no game started";
        return;
    }
    Word* word = game->GetWordsInPlay().front();
    word->kanji = "ありがとうございます";
    bank->ShowKanji(*word);
    for (int frames : {3, 8, 25}) {
        step(frames);
        check("kanji growing, kana only");
    }

    game->multiplier = 3;
    game->ShowMultiplier();
    for (int frames : {5, 15, 30}) {
        step(frames);
        check("x3");
    }

    std::vector<Block*> blocks;
    for (Object* o : engine.FindAllWithTag("Block"))
        if (Block* b = o->GetComponent<Block>(); b && !b->elemental && b->speed <= 0.0f) blocks.push_back(b);
    // Three landed blocks whose kana spell no word of the list, so the entry is a wrong guess
    // whatever the field holds (a word spelled by chance would leave the bank mid-animation).
    auto spellsAWord = [&](const std::string& kana) {
        for (const WordRecord& w : bank->wordsList)
            if (w.kana == kana) return true;
        return false;
    };
    std::vector<Block*> chosen;
    for (std::size_t i = 0; i + 2 < blocks.size() && chosen.empty(); ++i)
        if (!spellsAWord(blocks[i]->Text() + blocks[i + 1]->Text() + blocks[i + 2]->Text()))
            chosen = {blocks[i], blocks[i + 1], blocks[i + 2]};
    if (chosen.size() == 3 && BlockAnimations::item.Get()) {
        for (Block* b : chosen)
            BlockAnimations::item->SelectBlock(*b);
        step(2);
        check("three blocks selected");
        // A quick second tap on the last block submits the three kana.
        chosen[2]->OnTap();
        chosen[2]->OnTap();
        step(3);
        check("wrong guess");
    } else {
        ADD_FAILURE() << "no three landed blocks that spell no word";
    }

    auto tap = [&](const char* path) {
        Object* o = engine.Find(path);
        if (!o || !engine.Tap(*o)) ADD_FAILURE() << "cannot tap " << path;
        step(3);
    };
    tap("Pause Button");
    check("paused");
    tap("PauseOverlay(Clone)/Settings Button");
    check("settings");
    tap("SettingsOverlay(Clone)/Back Button");
    tap("Dictionary Button");
    check("dictionary");
    tap("DictionaryOverlay(Clone)/Back Button");
    tap("Play Button");

    game->GameOver();
    step(90);
    check("game over");
    // The review lists the long word among the missed ones: kana, kanji and meaning side by side.
    tap("GameOverOverlay(Clone)/Review Button");
    step(27);
    check("review");
    tap("ReviewOverlay(Clone)/Close Button");

    StartGameOp("study", LayoutWords());
    step(60);
    check("study");
}

}  // namespace kf::test
