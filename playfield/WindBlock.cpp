#include "playfield/WindBlock.h"

void WindBlock::Created() {
    elemental = true;
    Block::Created();
}

void WindBlock::Tapped() {
    // Its strike comes with the elemental taps; for now the block only falls and lands.
}

void WindBlock::Describe(kf::Value& out) const {
    DescribeBlock(out);
    out.Set("kind", "wind");
}
