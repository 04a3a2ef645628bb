/*
 * Runs a strike in two phases around a delay. The tap spends the block and, through ChooseTarget,
 * reserves a word and its blocks by setting struck and marked, so that other strikes pass them
 * over while this one waits. After the delay Strike removes what is still there and lets the bank
 * and the field close their gaps. The reservation is held in Refs, which are looked up again after
 * the wait because the player can act in between.
 */
#include "ingame/LightningBlock.h"

#include <algorithm>

#include "audio/SFXManager.h"
#include "ingame/ButtonControls.h"
#include "ingame/Word.h"
#include "ingame/WordSpawner.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Object.h"
#include "platform/core/ScreenData.h"
#include "platform/core/Value.h"
#include "platform/core/ui/Image.h"
#include "playfield/AI.h"
#include "playfield/BlockAnimations.h"

void LightningBlock::Configure(const kf::ComponentSettings& s) {
    // The base reads its own settings first; the colour keeps its default when the settings give
    // none.
    Block::Configure(s);
    lightningColor = s.ColorValue("lightningColor", lightningColor);
}

void LightningBlock::Created() {
    // Set before the base's Created so that the base already sees it. FreeBlocksFor skips
    // elemental blocks, so one lightning block never serves as a letter for another.
    elemental = true;
    Block::Created();
}

void LightningBlock::Tapped() {
    if (!touchable) return;
    // Spent at the first tap: a second tap while the strike waits does nothing.
    Mark();
    StartRoutine(Strike());
}

void LightningBlock::ChooseTarget() {
    // Results of an earlier choice are dropped first, so with no game or no target the lists
    // describe this block alone.
    highlightedWords.clear();
    blocksInScene.clear();
    struckBlocks.clear();
    struckWord.Reset();
    AI* game = AI::ai.Get();
    if (game) {
        std::vector<Word*> words;
        // A word another strike has taken is that strike's.
        for (Word* w : game->GetWordsInPlay())
            if (w->highlighted && !w->struck) words.push_back(w);
        // Ascending by number of kana units, not by bytes of text. The sort is stable and the
        // search below runs backwards, so among equally long words the one later in play is tried
        // first: lengths 2, 3, 3 are tried as the second 3, the first 3, then 2.
        std::stable_sort(words.begin(), words.end(), [](const Word* a, const Word* b) {
            return a->kanaArray.size() < b->kanaArray.size();
        });
        highlightedWords.assign(words.begin(), words.end());

        // The longest word first; a word whose blocks another strike or gust holds is passed
        // over for the next longest the field can still spell.
        std::vector<Block*> scene = game->GetBlocksInScene();
        if (!words.empty()) blocksInScene.assign(scene.begin(), scene.end());
        // Ends at the first word that can be spelled, because setting struckWord stops the loop.
        for (auto target = words.rbegin(); target != words.rend() && !struckWord; ++target) {
            std::vector<Block*> picked = FreeBlocksFor(**target, scene);
            // An empty result means a unit had no free block. Nothing has been marked at that
            // point, so passing on to the next word leaves no trace.
            if (picked.empty()) continue;
            struckWord = *target;
            (*target)->struck = true;
            if (auto* image = (*target)->Obj().GetComponentInChildren<kf::Image>(true))
                image->color = lightningColor;
            BlockAnimations* field = Animations();
            for (Block* b : picked) {
                // Marking happens before Strike starts to wait, which keeps a second lightning
                // block from picking the same blocks.
                b->Mark();
                if (field) b->SetLook(field->BLOCK_LIGHTNING);
                struckBlocks.emplace_back(b);
            }
        }
    }
    // Added whether or not a word was found, so the spent block is removed in either case.
    struckBlocks.emplace_back(this);
}

std::vector<Block*> LightningBlock::FreeBlocksFor(const Word& word, const std::vector<Block*>& scene) {
    std::vector<Block*> picked;
    for (const std::string& unit : word.kanaArray) {
        // Takes the first match in scene order. The check against picked matters for repeated
        // units: a word with か twice needs two separate か blocks, and with only one on the field
        // it cannot be spelled.
        auto free = std::find_if(scene.begin(), scene.end(), [&](const Block* b) {
            return !b->elemental && !b->marked && !b->Obj().Removing() && b->Text() == unit &&
                   std::find(picked.begin(), picked.end(), b) == picked.end();
        });
        if (free == scene.end()) return {};
        picked.push_back(*free);
    }
    return picked;
}

kf::Routine<> LightningBlock::Strike() {
    // The player's selection is cleared before blocks are chosen, so the strike does not start
    // with a half-made guess standing.
    ButtonControls::ClearSelection();
    ChooseTarget();
    co_await kf::Wait(STRIKE_DELAY);
    // A game that ended during the wait keeps its field as it stood: no thunder after the end.
    if (const AI* game = AI::ai.Get(); game && game->gameOver) co_return;

    if (auto* sfx = SFXManager::item.Get()) SFXManager::PlayDelayed(sfx->lightningSound, SOUND_DELAY);
    // The player may have entered the word meanwhile: then the bank has already closed its gap.
    if (Word* word = struckWord.Get(); word && !word->Obj().Removing()) {
        // The slot is read before the word is destroyed, since MoveWords needs to know where the
        // gap opened.
        float yPos = word->RestingSlot();
        kf::Destroy(&word->Obj());
        if (auto* bank = WordSpawner::item.Get()) bank->MoveWords(yPos);
    }
    // Blocks that vanished or began to go during the wait are left out; the rest are removed
    // together in one call.
    std::vector<Block*> blocks;
    for (const kf::Ref<Block>& ref : struckBlocks)
        if (Block* b = ref.Get(); b && !b->Obj().Removing()) blocks.push_back(b);
    // The block's own lightning collapse setting wins, with the shared one as the fallback.
    if (BlockAnimations* field = Animations())
        field->RemoveAndMove(blocks, collapse.lightning ? collapse.lightning : SharedCollapse().lightning,
                             nullptr);
}

void LightningBlock::Describe(kf::JsonWriter& out) const {
    DescribeBlock(out);
    out.Set("kind", "lightning");
    kf::Value words = kf::Value::MakeArray();
    for (const kf::Ref<Word>& ref : highlightedWords)
        if (const Word* w = ref.Get()) words.Push(w->kana);
    out.Set("highlightedWords", words);
    const Word* word = struckWord.Get();
    out.Set("struckWord", word ? kf::Value(word->kana) : kf::Value());
    out.Set("blocksInScene", static_cast<int>(blocksInScene.size()));
    kf::Value struck = kf::Value::MakeArray();
    for (const kf::Ref<Block>& ref : struckBlocks)
        if (const Block* b = ref.Get()) struck.Push(b->Text());
    out.Set("struckBlocks", struck);
    out.Set("lightningColor", kf::Value(std::vector<float>{lightningColor.r, lightningColor.g,
                                                           lightningColor.b, lightningColor.a}));
}
