/*
 * Builds the guess one unit at a time in the list held by WordSpawner and looks it up among the
 * words in play. Adding or dropping a unit refreshes convertedGuess, while the lookup joins the
 * list afresh and first checks that the selected blocks still carry those units.
 * HandleCorrectEntry removes whatever is selected when it runs, so the selection must still be
 * intact at that point.
 */
#include "playfield/BlockController.h"

#include <algorithm>

#include "audio/SFXManager.h"
#include "ingame/Word.h"
#include "ingame/WordSpawner.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "playfield/AI.h"
#include "playfield/Block.h"
#include "playfield/BlockAnimations.h"

kf::CurrentInstance<BlockController> BlockController::item;

void BlockController::Created() {
    item = this;
    if (!blockAnimations) blockAnimations = Obj().GetComponent<BlockAnimations>();
}

void BlockController::Start() {
    item = this;
    // Falls back to the shared instance when Created found no BlockAnimations on this object.
    if (!blockAnimations) blockAnimations = BlockAnimations::item;
}

void BlockController::AddToGuess(const Block& b) {
    guessChain = &WordSpawner::currentGuess;
    guessChain->push_back(b.Text());
    convertedGuess = ConvertGuessToString();
}

void BlockController::DropFromGuess(const std::string& unit) {
    guessChain = &WordSpawner::currentGuess;
    // Only the tail can go: with the guess か, き, dropping か changes nothing, and
    // SelectionIsTheGuess then fails because one selected block faces two units.
    if (!guessChain->empty() && guessChain->back() == unit) guessChain->pop_back();
    convertedGuess = ConvertGuessToString();
}

std::string BlockController::ConvertGuessToString() const {
    std::string joined;
    if (guessChain)
        for (const std::string& unit : *guessChain)
            joined += unit;
    return joined;
}

Word* BlockController::GetCorrectlySpelledWord() const {
    AI* game = AI::ai.Get();
    if (!game) return nullptr;
    // The guess as it stands now, not as it stood at the last addition: after a clear the old
    // text would take the word with none of its blocks.
    const std::string guess = ConvertGuessToString();
    if (guess.empty() || !SelectionIsTheGuess()) return nullptr;
    for (Word* w : game->GetWordsInPlay())
        if (w->kana == guess) return w;
    return nullptr;
}

bool BlockController::SelectionIsTheGuess() const {
    BlockAnimations* animations = blockAnimations.Get();
    if (!animations) animations = BlockAnimations::item.Get();
    if (!animations || !guessChain) return false;
    std::vector<std::string> selected;
    for (const Block* b : animations->GetSelectedBlocks())
        selected.push_back(b->Text());
    std::vector<std::string> guessed = *guessChain;
    // Sorting the two copies makes order irrelevant here, since the kana comparison settles that;
    // repeated units must still match in number.
    std::sort(selected.begin(), selected.end());
    std::sort(guessed.begin(), guessed.end());
    return selected == guessed;
}

void BlockController::HandleCorrectEntry(Word& w) {
    // Kanji and speech come before the field lookup, so they happen even when there is no
    // BlockAnimations to remove the blocks.
    if (auto* bank = WordSpawner::item.Get()) bank->ShowKanji(w);
    SFXManager::SayWord(w.kana);
    BlockAnimations* animations = blockAnimations.Get();
    if (!animations) animations = BlockAnimations::item.Get();
    if (!animations) return;
    kf::TemplateRef plain = Block::block ? Block::block->collapse.plain : nullptr;
    if (!plain) plain = Block::SharedCollapse().plain;
    animations->RemoveAndMove(animations->GetSelectedBlocks(), plain, &w);
}

void BlockController::Describe(kf::JsonWriter& out) const {
    out.Set("guessChain", guessChain ? kf::Value(*guessChain) : kf::Value::MakeArray());
    out.Set("convertedGuess", convertedGuess);
}
