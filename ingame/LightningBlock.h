#pragma once
// The lightning block: tapping it strikes the longest word of the bank that the field can spell.
// After a second the word and the blocks that spell it are gone, as if the word had been entered,
// but with no score and no kanji. With no such word the block is spent alone.

#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "playfield/Block.h"

class Word;

class LightningBlock : public Block {
  public:
    static constexpr double STRIKE_DELAY = 1.0;
    // The thunder is heard a moment after the strike begins.
    static constexpr double SOUND_DELAY = 0.1;

    // The highlighted words found at the tap, fewest kana units first.
    std::vector<kf::Ref<Word>> highlightedWords;
    kf::Ref<Word> struckWord;
    std::vector<kf::Ref<Block>> blocksInScene;
    // The blocks the strike removes, this block last.
    std::vector<kf::Ref<Block>> struckBlocks;
    // (255, 227, 142, 220) of 255.
    kf::Color lightningColor{1.0f, 0.8901961f, 0.5568628f, 0.8627451f};

    void Configure(const kf::ComponentSettings& settings) override;
    void Created() override;
    void Describe(kf::JsonWriter& out) const override;

  protected:
    void Tapped() override;

  private:
    // Picks the word and its blocks and marks them; leaves only this block when there is none.
    void ChooseTarget();
    // The blocks that spell `word`, one a unit, among those no strike or gust has taken; none
    // when a unit has no free block.
    static std::vector<Block*> FreeBlocksFor(const Word& word, const std::vector<Block*>& scene);
    kf::Routine<> Strike();
};
