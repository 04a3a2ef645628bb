#include "playfield/Spawner.h"

#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Object.h"
#include "platform/core/Random.h"
#include "playfield/AI.h"
#include "playfield/Block.h"
#include "playfield/BlockAnimations.h"
#include "playfield/BlockPanel.h"

kf::CurrentInstance<Spawner> Spawner::spawner;

void Spawner::Configure(const kf::ComponentSettings& s) {
    blockTemplate = s.OptionalTemplate("blockTemplate");
    laneTemplate = s.OptionalTemplate("laneTemplate");
    elementalBlocks[0] = s.OptionalTemplate("iceBlockTemplate");
    elementalBlocks[1] = s.OptionalTemplate("lightningBlockTemplate");
    elementalBlocks[2] = s.OptionalTemplate("windBlockTemplate");
    laneCount = s.Int("laneCount", laneCount);
}

void Spawner::Created() {
    spawner = this;
}

kf::Object& Spawner::BlocksFolder() {
    kf::Engine& engine = kf::Engine::Current();
    if (kf::Object* folder = engine.Find("Blocks", true)) return *folder;
    return engine.CreateObject("Blocks");
}

std::vector<kf::Ref<kf::Object>> Spawner::CreateLanes(const kf::TemplateRef& laneTemplate, kf::Object& parent,
                                                      int laneCount) {
    kf::Engine& engine = kf::Engine::Current();
    if (laneTemplate) {
        for (int i = 1; i <= laneCount; ++i) {
            kf::Object& lane = engine.Instantiate(laneTemplate, &parent);
            lane.SetPosition({static_cast<float>(i), SPAWN_Y, 0.0f});
        }
    }
    // Found by their tag, in creation order: the order rows are given out in.
    std::vector<kf::Ref<kf::Object>> found;
    for (kf::Object* o : engine.FindAllWithTag("SpawnerLane"))
        found.emplace_back(o);
    return found;
}

Block* Spawner::DropBlock(const kf::TemplateRef& templ, kf::Object* parent, int x) {
    kf::Object& o = kf::Engine::Current().Instantiate(templ, parent);
    o.SetPosition({static_cast<float>(x), SPAWN_Y, 0.0f});
    return o.GetComponent<Block>();
}

void Spawner::Start() {
    kf::Engine& engine = kf::Engine::Current();
    blockParent = &BlocksFolder();
    lanes = CreateLanes(laneTemplate, Obj(), laneCount);
    studyPopup = engine.Find("StudyPopUp", true);
    AI* game = AI::ai.Get();
    if (game && game->challengeMode) {
        if (kf::Object* popup = studyPopup.Get()) kf::Destroy(popup);
        SpawnNewBlocks();
    }
}

void Spawner::Update() {
    AI* game = AI::ai.Get();
    if (!game || !game->challengeMode) return;
    if (updateSpawnSeconds) {
        // Whole ticks, so a 20 s interval is exactly 1200 frames of 1/60 s.
        spawnTicks += kf::Time::GetClock().ScaledDelta();
        game->secondsSinceLastSpawn = static_cast<float>(kf::Clock::TicksToSeconds(spawnTicks));
    }
    // A stopped clock (a freeze) brings no row, even when a new level shortens the interval.
    if (updateSpawnSeconds && game->spawnEverySeconds <= game->secondsSinceLastSpawn) SpawnNewBlocks();
    if (!lastRow.empty() && CheckForMovement()) {
        // A row that lands during a freeze leaves the swipe shut: the thaw opens it.
        BlockAnimations* field = BlockAnimations::item.Get();
        if (field && field->iceStarted) return;
        if (auto* panel = BlockPanel::item.Get()) panel->ActivatePanel(true);
    }
}

void Spawner::SpawnNewBlocks() {
    if (kf::Object* popup = studyPopup.Get(); popup && !popup->Removing()) kf::Destroy(popup);
    updateSpawnSeconds = true;
    if (auto* panel = BlockPanel::item.Get()) panel->ActivatePanel(false);
    AI* game = AI::ai.Get();
    bool challenge = game && game->challengeMode;

    int elementalLane = 0;
    if (challenge) {
        float r = kf::Random::Range(0.0f, ELEMENTAL_CHANCE_MAX);
        if (r <= elementalSpawnProbability) {
            elementalSpawnProbability = 0.0f;
            elementalLane = kf::Random::Range(1, laneCount + 1);
        } else if (elementalSpawnProbability < ELEMENTAL_CHANCE_MAX) {
            elementalSpawnProbability += ELEMENTAL_CHANCE_STEP;
        }
    }

    // Blocks already gone can never hold up a row again.
    std::erase_if(lastRow, [](const kf::Ref<Block>& b) { return !b; });
    for (const auto& laneRef : lanes) {
        kf::Object* lane = laneRef.Get();
        if (!lane || !blockTemplate) continue;
        int x = static_cast<int>(lane->Position().x);
        kf::TemplateRef templ = blockTemplate;
        bool kana = true;
        if (x == elementalLane) {
            if (const auto& chosen = elementalBlocks[kf::Random::Range(0, 3)]) {
                templ = chosen;
                kana = false;
            }
        }
        Block* b = DropBlock(templ, blockParent.Get(), x);
        if (!b) continue;
        if (kana && !b->elemental) SetBlockText(*b);
        lastRow.emplace_back(b);
    }
    if (game) {
        game->HighlightWordsInScene();
        game->secondsSinceLastSpawn = 0.0f;
    }
    spawnTicks = 0;
}

void Spawner::StopStudySpawns() {
    if (auto* panel = BlockPanel::item.Get()) {
        panel->spawnEnabled = false;
        panel->clearEnabled = true;
    }
}

bool Spawner::TopRowEmpty() const {
    // Blocks that met in mid-air can rest above row 6, and a row called in while blocks are still
    // up there would meet them in mid-air too: anything in row 6 or above holds the gate shut.
    for (const auto& ref : lastRow) {
        const Block* b = Live(ref);
        if (b && static_cast<int>(b->Obj().Position().y) >= TOP_ROW) return false;
    }
    return true;
}

bool Spawner::CheckForMovement() {
    for (const auto& ref : lastRow)
        if (const Block* b = Live(ref); b && b->speed > 0.0f) return false;
    lastRow.clear();
    return true;
}

const Block* Spawner::Live(const kf::Ref<Block>& ref) {
    // A block taken off the field this frame is gone for the game already, though its handle
    // reads null only once the frame ends.
    const Block* b = ref.Get();
    return b && !b->Obj().Removing() ? b : nullptr;
}

void Spawner::SetBlockText(Block& b) {
    AI* game = AI::ai.Get();
    if (!game) return;
    if (game->nextKana.size() <= AI::REFILL_AT) game->SetNextKana();
    // With no words at all there is nothing to carry; the block stays blank and uncounted.
    game->GiveNextKana(b);
}

void Spawner::Describe(kf::JsonWriter& out) const {
    out.Set("updateSpawnSeconds", updateSpawnSeconds);
    out.Set("laneCount", laneCount);
    out.Set("elementalSpawnProbability", elementalSpawnProbability);
    int alive = 0;
    for (const auto& ref : lastRow)
        alive += ref ? 1 : 0;
    out.Set("lastRow", alive);
    out.Set("lanes", static_cast<int>(lanes.size()));
}
