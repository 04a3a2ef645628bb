#include "playfield/IceBlock.h"

void IceBlock::Created() {
    elemental = true;
    Block::Created();
}

void IceBlock::Tapped() {
    // Its strike comes with the elemental taps; for now the block only falls and lands.
}

void IceBlock::Describe(kf::Value& out) const {
    DescribeBlock(out);
    out.Set("kind", "ice");
}
