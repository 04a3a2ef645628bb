#pragma once
// The wind block: tapping it blows away one row of the field, chosen at random, and itself with
// it. Half a second later the row is gone and its kana are back in the supply, eight places from
// its front, so they fall again on the blocks after the next eight.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "playfield/Block.h"

class WindBlock : public Block {
  public:
    static constexpr double GUST_DELAY = 0.5;
    // Where the blown kana go back into the supply (zero-based).
    static constexpr std::size_t RETURN_POSITION = 8;

    std::vector<kf::Ref<Block>> blocksInScene;
    // The distinct rows of those blocks, in order of first appearance.
    std::vector<std::int32_t> yPositions;
    // Index into yPositions of the row blown away.
    std::int32_t row = 0;
    std::vector<kf::Ref<Block>> blownBlocks;
    std::vector<std::string> blownBlockKana;

    void Created() override;
    void Describe(kf::JsonWriter& out) const override;

    // A block's row: the whole part of its height (a block falling at 5.7 is in row 5).
    static std::int32_t RowOf(const Block& b);
    // Puts blown kana back into the supply: each at RETURN_POSITION, in front of the one before
    // it; at the end of a supply shorter than that.
    static void ReturnKana(std::deque<std::string>& supply, const std::vector<std::string>& kana);

  protected:
    void Tapped() override;

  private:
    kf::Routine<> Blow();
};
