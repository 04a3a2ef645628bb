/*
 * Blows one random row of blocks off the field when the wind block is tapped. Tapped picks the
 * row, marks its blocks and gathers their kana at once; Blow then waits, puts the kana back into
 * the supply and has the field remove the blocks. The two halves share blownBlocks and
 * blownBlockKana, so what goes is settled at the tap and not by where blocks lie after the wait.
 */
#include "ingame/WindBlock.h"

#include <algorithm>

#include "audio/SFXManager.h"
#include "ingame/ButtonControls.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Object.h"
#include "platform/core/Random.h"
#include "platform/core/Value.h"
#include "playfield/AI.h"
#include "playfield/BlockAnimations.h"
#include "playfield/IListExtensions.h"

void WindBlock::Created() {
    // Set before the base call, so Block::Created already finds it true. Tapped uses the flag to
    // keep the text of elemental blocks out of the returned kana.
    elemental = true;
    Block::Created();
}

std::int32_t WindBlock::RowOf(const Block& b) {
    return static_cast<std::int32_t>(b.Obj().Position().y);
}

void WindBlock::ReturnKana(std::deque<std::string>& supply, const std::vector<std::string>& kana) {
    for (const std::string& unit : kana) {
        // Worked out anew for each unit because the supply grows: with 7 units waiting, A, B and C
        // go in at 7, 8 and 8, which leaves A, C, B at the end.
        std::size_t at = std::min(RETURN_POSITION, supply.size());
        supply.insert(supply.begin() + static_cast<std::ptrdiff_t>(at), unit);
    }
}

void WindBlock::Tapped() {
    if (!touchable) return;
    AI* game = AI::ai.Get();
    if (!game) return;
    blocksInScene.clear();
    yPositions.clear();
    blownBlocks.clear();
    blownBlockKana.clear();

    // Blocks another strike or gust has taken are left to it.
    std::vector<Block*> scene;
    for (Block* b : game->GetBlocksInScene())
        if (!b->marked) scene.push_back(b);
    for (Block* b : scene) {
        blocksInScene.emplace_back(b);
        std::int32_t y = RowOf(*b);
        if (std::find(yPositions.begin(), yPositions.end(), y) == yPositions.end()) yPositions.push_back(y);
    }
    // Drawn among the distinct rows, so a row of six blocks is no likelier than a row of one.
    row = kf::Random::Range(0, static_cast<int>(yPositions.size()));

    std::vector<Block*> blown;
    if (!yPositions.empty())
        for (Block* b : scene)
            if (RowOf(*b) == yPositions[static_cast<std::size_t>(row)]) blown.push_back(b);
    // The wind block goes with the gust wherever it lies.
    if (std::find(blown.begin(), blown.end(), this) == blown.end()) blown.push_back(this);

    for (Block* b : blown)
        if (!b->elemental) blownBlockKana.push_back(b->Text());
    IListExtensions::Shuffle(blownBlockKana);

    BlockAnimations* field = Animations();
    for (Block* b : blown) {
        b->Mark();
        if (field && !dynamic_cast<WindBlock*>(b)) b->SetLook(field->BLOCK_WIND);
        // Held as a Ref because a block can disappear during the wait; Blow skips those that did.
        blownBlocks.emplace_back(b);
    }
    StartRoutine(Blow());
}

kf::Routine<> WindBlock::Blow() {
    ButtonControls::ClearSelection();
    co_await kf::Wait(GUST_DELAY);
    AI* game = AI::ai.Get();
    // A game that ended during the wait keeps its field as it stood: no gust after the end.
    if (game && game->gameOver) co_return;
    if (auto* sfx = SFXManager::item.Get()) SFXManager::PlaySound(sfx->windSound);
    // The kana come from the list filled at the tap, so they return even for a block that vanished
    // during the wait.
    if (game) ReturnKana(game->nextKana, blownBlockKana);
    std::vector<Block*> blocks;
    for (const kf::Ref<Block>& ref : blownBlocks)
        if (Block* b = ref.Get(); b && !b->Obj().Removing()) blocks.push_back(b);
    if (BlockAnimations* field = Animations())
        field->RemoveAndMove(blocks, collapse.wind ? collapse.wind : SharedCollapse().wind, nullptr);
    if (game) game->HighlightWordsInScene();
}

void WindBlock::Describe(kf::JsonWriter& out) const {
    DescribeBlock(out);
    out.Set("kind", "wind");
    out.Set("blocksInScene", static_cast<int>(blocksInScene.size()));
    out.Set("yPositions", kf::Value(yPositions));
    out.Set("row", row);
    kf::Value blown = kf::Value::MakeArray();
    for (const kf::Ref<Block>& ref : blownBlocks)
        if (const Block* b = ref.Get()) blown.Push(b->Text());
    out.Set("blownBlocks", blown);
    out.Set("blownBlockKana", kf::Value(blownBlockKana));
}
