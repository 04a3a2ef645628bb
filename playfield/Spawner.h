#pragma once
// Lays out the eight lanes and drops rows of new blocks into them: on the row clock in challenge
// mode, on a swipe down in either mode. Now and then a row brings one elemental block.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/CurrentInstance.h"
#include "platform/core/Ref.h"
#include "platform/core/ScreenData.h"

namespace kf {
class Object;
}
class Block;

class Spawner : public kf::Component {
  public:
    static constexpr float SPAWN_Y = 8.0f;
    static constexpr float ELEMENTAL_CHANCE_MAX = 10.0f;
    static constexpr float ELEMENTAL_CHANCE_STEP = 0.25f;
    static constexpr int TOP_ROW = 6;

    static kf::CurrentInstance<Spawner> spawner;

    kf::TemplateRef blockTemplate;
    kf::TemplateRef laneTemplate;
    // Ice, lightning and wind, in that order.
    std::array<kf::TemplateRef, 3> elementalBlocks;
    bool updateSpawnSeconds = false;
    int laneCount = 8;
    kf::Ref<kf::Object> blockParent;
    kf::Ref<kf::Object> studyPopup;
    std::vector<kf::Ref<kf::Object>> lanes;
    float elementalSpawnProbability = 0.0f;
    std::vector<kf::Ref<Block>> lastRow;

    void Configure(const kf::ComponentSettings& settings) override;
    void Created() override;
    void Start() override;
    void Update() override;
    void Describe(kf::JsonWriter& out) const override;

    void SpawnNewBlocks();
    void StopStudySpawns();
    bool TopRowEmpty() const;
    bool CheckForMovement();
    void SetBlockText(Block& b);

    // Shared with the tutorial's field, which lays out the same lanes and drops the same blocks.
    // The container "Blocks", made when the screen has none.
    static kf::Object& BlocksFolder();
    // Makes laneCount lane markers under parent at (i, 8) and gives every lane marker, in order.
    static std::vector<kf::Ref<kf::Object>> CreateLanes(const kf::TemplateRef& laneTemplate,
                                                        kf::Object& parent, int laneCount);
    // A new block from templ under parent, at the top of lane x.
    static Block* DropBlock(const kf::TemplateRef& templ, kf::Object* parent, int x);

  private:
    static const Block* Live(const kf::Ref<Block>& ref);
    std::int64_t spawnTicks = 0;
};
