#include "playfield/IceBlock.h"

#include "audio/SFXManager.h"
#include "ingame/ButtonControls.h"
#include "platform/core/JsonWriter.h"
#include "playfield/BlockAnimations.h"

void IceBlock::Created() {
    elemental = true;
    Block::Created();
}

void IceBlock::Tapped() {
    if (!touchable) return;
    BlockAnimations* field = Animations();
    if (!field) return;
    // Spent at once, so a second tap before it is gone does nothing.
    touchable = false;
    ButtonControls::ClearSelection();
    field->StartIceAnimation(*this);
    if (auto* sfx = SFXManager::item.Get()) SFXManager::PlaySound(sfx->snowSound);
    std::vector<GridPos> positions = BlockAnimations::GetBlockPositions({this});
    field->DestroyBlock(*this, collapse.ice ? collapse.ice : SharedCollapse().ice);
    // No word was found, so the blocks above fall at once.
    field->MoveBlocks(positions);
}

void IceBlock::Describe(kf::JsonWriter& out) const {
    DescribeBlock(out);
    out.Set("kind", "ice");
}
