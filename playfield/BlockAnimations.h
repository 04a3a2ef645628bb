#pragma once
// The play field's service object: the landing snap with its sound and end-of-game checks, the
// compaction of lanes, selection, and the removal of blocks.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/CurrentInstance.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/core/ScreenData.h"

class Block;
class BlockController;
class Word;

// A block's lane and row, each its coordinate truncated toward zero.
struct GridPos {
    int x = 0;
    int y = 0;
    bool operator==(const GridPos&) const = default;
};

class BlockAnimations : public kf::Component {
  public:
    static constexpr double SOUND_LOCKOUT = 0.1;
    static constexpr double DEFAULT_COLLAPSE_DELAY = 0.05;
    static constexpr double OTHER_COLLAPSE_DELAY = 0.4;
    static constexpr double COLLAPSE_SECONDS = 1.5;
    static constexpr float ICE_DELAY = 20.0f;
    static constexpr int TOP_ROW = 6;

    static kf::CurrentInstance<BlockAnimations> item;

    kf::Ref<BlockController> blockController;
    bool soundDisabled = false;
    std::vector<kf::Ref<Block>> blocksInScene;
    // The freeze of the ice block.
    bool iceStarted = false;
    // Seconds of game time since the freeze began; derived from whole clock ticks.
    float iceTimer = 0.0f;
    kf::Ref<Block> iceBlock;
    std::string BLOCK_DEFAULT;
    std::string BLOCK_WIND;
    std::string BLOCK_SNOW;
    std::string BLOCK_LIGHTNING;

    void Configure(const kf::ComponentSettings& settings) override;
    void Created() override;
    void Start() override;
    void Update() override;
    void Describe(kf::JsonWriter& out) const override;

    // --- Landing and compaction ---------------------------------------------------------------
    // A landing: the block goes to its grid point, then the game's checks run (the tutorial's
    // field moves its script on instead).
    virtual void SnapBlockToGrid(Block& b);
    // Puts b on the nearest grid point and gives that point.
    static kf::Vec3 PlaceOnGrid(Block& b);
    kf::Routine<> HandleSound(kf::Ref<Block> b);
    void CheckGameOver(float yPos);
    static std::vector<GridPos> GetBlockPositions(const std::vector<Block*>& blocks);
    std::vector<Block*> GetBlocksInLane(GridPos pos) const;
    void MoveBlocks(const std::vector<GridPos>& positions);
    void MoveBlocksInLane(GridPos pos);
    kf::Routine<> DelayBlockMovement(std::vector<GridPos> positions, float delay);
    // Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
    static float RoundHalfEven(float value);

    // --- Selection and removal ----------------------------------------------------------------
    void SelectBlock(Block& b);
    std::vector<Block*> GetSelectedBlocks() const;
    void RemoveAndMove(const std::vector<Block*>& blocks, const kf::TemplateRef& collapseTemplate,
                       Word* word);
    void RemoveBlocks(const std::vector<Block*>& blocks, const kf::TemplateRef& collapseTemplate);
    void DestroyBlock(Block& b, kf::TemplateRef collapseTemplate);
    kf::Routine<> StopCollapseAnimation(kf::Ref<kf::Object> effect);
    // Removes every collapse effect still showing.
    void RemoveCollapseEffects();
    void UpdateKanaCounts(const Block& b);
    // What a removal of `count` blocks with that effect is worth: the score of a word in a
    // challenge, the correct sound in study. The tutorial counts nothing.
    virtual void CountRemoval(int count, const kf::TemplateRef& collapseTemplate);

    // --- Ice ----------------------------------------------------------------------------------
    void StartIceAnimation(Block& b);
    // False freezes the field (no row by the clock or by a swipe), true thaws it.
    void SetIceDetails(bool iceOff);
    // Walks the blocks on the field one by one, giving each the picture and the frozen flag.
    kf::Routine<> ChangeBlockColor(std::string blockSprite, bool isFrozen);
    // Waits out what is left of the freeze, then thaws. Whoever starts it owns it; every copy
    // started during one freeze ends at the same moment, 20 s of game time after the first tap.
    kf::Routine<> StopIceAnimation();

  private:
    // The collapse effects made and not yet gone.
    std::vector<kf::Ref<kf::Object>> collapseEffects;
    static kf::Routine<> RunThaw(kf::Ref<BlockAnimations> self, std::int64_t freezeStart);
    // The game-clock tick at which the freeze began.
    std::int64_t iceStartTick = 0;
};
