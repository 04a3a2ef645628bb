#include "playfield/LightningBlock.h"

void LightningBlock::Created() {
    elemental = true;
    Block::Created();
}

void LightningBlock::Tapped() {
    // Its strike comes with the elemental taps; for now the block only falls and lands.
}

void LightningBlock::Describe(kf::Value& out) const {
    DescribeBlock(out);
    out.Set("kind", "lightning");
}
