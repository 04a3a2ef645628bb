/*
 * Carries blocks through landing, selection, removal and freezing. A landing snaps the block to
 * whole coordinates, then either steers the study spawns or checks for the end of a challenge. A
 * removal notes the positions, lowers the kana tally, destroys the blocks and, after a short
 * delay, sets the resting blocks above falling again, which brings them back to the landing step.
 * A freeze halts spawning and marks the blocks frozen until a routine tied to its start tick
 * undoes both. Delayed steps run as routines, so blocks are held weakly across waits.
 */
#include "playfield/BlockAnimations.h"

#include <algorithm>
#include <cmath>

#include "audio/SFXManager.h"
#include "ingame/Word.h"
#include "ingame/WordSpawner.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "playfield/AI.h"
#include "playfield/Block.h"
#include "playfield/BlockController.h"
#include "playfield/BlockPanel.h"
#include "playfield/Spawner.h"

kf::CurrentInstance<BlockAnimations> BlockAnimations::item;

void BlockAnimations::Configure(const kf::ComponentSettings& s) {
    BLOCK_DEFAULT = s.String("BLOCK_DEFAULT", BLOCK_DEFAULT);
    BLOCK_WIND = s.String("BLOCK_WIND", BLOCK_WIND);
    BLOCK_SNOW = s.String("BLOCK_SNOW", BLOCK_SNOW);
    BLOCK_LIGHTNING = s.String("BLOCK_LIGHTNING", BLOCK_LIGHTNING);
}

void BlockAnimations::Created() {
    item = this;
    if (!blockController) blockController = Obj().GetComponent<BlockController>();
}

void BlockAnimations::Start() {
    if (!blockController) blockController = BlockController::item;
}

void BlockAnimations::Update() {
    // Counted from the tick of the tap, so every thaw routine of one freeze agrees on its end.
    if (iceStarted)
        iceTimer =
            static_cast<float>(kf::Clock::TicksToSeconds(kf::Time::GetClock().ScaledNow() - iceStartTick));
}

// --- Landing and compaction ----------------------------------------------------------------------

float BlockAnimations::RoundHalfEven(float value) {
    // Floor instead of a cast keeps negative halves right: -2.5 gives down -3 and rest 0.5, -3 is
    // odd, and the result is -2, the even neighbour.
    float down = std::floor(value);
    float rest = value - down;
    if (rest < 0.5f) return down;
    if (rest > 0.5f) return down + 1.0f;
    return std::fmod(down, 2.0f) == 0.0f ? down : down + 1.0f;
}

kf::Vec3 BlockAnimations::PlaceOnGrid(Block& b) {
    kf::Vec3 p = b.Obj().Position();
    kf::Vec3 snapped{RoundHalfEven(p.x), RoundHalfEven(p.y), p.z};
    b.Obj().SetPosition(snapped);
    return snapped;
}

void BlockAnimations::SnapBlockToGrid(Block& b) {
    float y = PlaceOnGrid(b).y;
    if (!soundDisabled) StartRoutine(HandleSound(kf::Ref<Block>(&b)));
    AI* game = AI::ai.Get();
    if (game && !game->challengeMode) {
        Spawner* spawner = Spawner::spawner.Get();
        if (static_cast<int>(y) >= TOP_ROW || (spawner && !spawner->TopRowEmpty())) {
            if (spawner) spawner->StopStudySpawns();
        } else if (auto* panel = BlockPanel::item.Get()) {
            panel->spawnEnabled = true;
        }
    } else if (game) {
        CheckGameOver(y);
    }
}

// While soundDisabled is set, SnapBlockToGrid starts no further sound, so blocks landing within
// 0.1 s of each other don't pile up their sounds. The lockout runs its course even if the block
// has gone.
kf::Routine<> BlockAnimations::HandleSound(kf::Ref<Block> b) {
    if (Block* landed = b.Get()) landed->PlayBlockSound();
    soundDisabled = true;
    co_await kf::Wait(SOUND_LOCKOUT);
    soundDisabled = false;
}

void BlockAnimations::CheckGameOver(float yPos) {
    if (yPos > TOP_ROW)
        if (AI* game = AI::ai.Get()) game->GameOver();
}

std::vector<GridPos> BlockAnimations::GetBlockPositions(const std::vector<Block*>& blocks) {
    std::vector<GridPos> out;
    out.reserve(blocks.size());
    for (const Block* b : blocks) {
        kf::Vec3 p = b->Obj().Position();
        out.push_back({static_cast<int>(p.x), static_cast<int>(p.y)});
    }
    return out;
}

// Gives only the blocks at rest, since falling ones will land by themselves, sorted from the
// bottom up. MoveBlocksInLane relies on that order when it hands out speeds.
std::vector<Block*> BlockAnimations::GetBlocksInLane(GridPos pos) const {
    std::vector<Block*> lane;
    AI* game = AI::ai.Get();
    if (!game) return lane;
    for (Block* b : game->GetBlocksInScene())
        if (static_cast<int>(b->Obj().Position().x) == pos.x && b->speed <= 0.0f) lane.push_back(b);
    std::stable_sort(lane.begin(), lane.end(), [](const Block* a, const Block* c) {
        return a->Obj().Position().y < c->Obj().Position().y;
    });
    return lane;
}

void BlockAnimations::MoveBlocks(const std::vector<GridPos>& positions) {
    for (const GridPos& p : positions)
        MoveBlocksInLane(p);
}

// Sets the resting blocks above the given row falling; three of them get speeds 4, 3.5 and 3. A
// lane that lost several blocks is walked once for each, and blocks already set falling by an
// earlier walk are no longer at rest, so they keep their speed.
void BlockAnimations::MoveBlocksInLane(GridPos pos) {
    // The lowest block falls fastest, so the lane drifts apart and lands in its old order.
    float s = Block::DEFAULT_SPEED;
    for (Block* b : GetBlocksInLane(pos)) {
        if (b->Obj().Position().y <= static_cast<float>(pos.y)) continue;
        b->speed = s;
        s -= Block::SPEED_REDUCTION_AMOUNT;
    }
}

// The positions are taken by value because the routine uses them after its wait, when the caller's
// vector may be gone.
kf::Routine<> BlockAnimations::DelayBlockMovement(std::vector<GridPos> positions, float delay) {
    co_await kf::Wait(delay);
    MoveBlocks(positions);
}

// --- Selection and removal -----------------------------------------------------------------------

void BlockAnimations::SelectBlock(Block& b) {
    // Keeps a block from entering the same guess twice.
    if (b.blockSelected) return;
    b.SetTint(b.selectedBlockColor);
    BlockController* entry = blockController.Get();
    if (!entry) entry = BlockController::item.Get();
    if (entry) entry->AddToGuess(b);
    b.blockSelected = true;
}

std::vector<Block*> BlockAnimations::GetSelectedBlocks() const {
    std::vector<Block*> out;
    for (kf::Object* o : kf::Engine::Current().FindAllWithTag("Block", true))
        if (Block* b = o->GetComponent<Block>(); b && b->blockSelected) out.push_back(b);
    return out;
}

void BlockAnimations::RemoveAndMove(const std::vector<Block*>& blocks,
                                    const kf::TemplateRef& collapseTemplate, Word* word) {
    // Positions first: the blocks are gone by the time the lanes close up.
    std::vector<GridPos> positions = GetBlockPositions(blocks);
    int count = static_cast<int>(blocks.size());
    RemoveBlocks(blocks, collapseTemplate);
    if (word)
        if (auto* bank = WordSpawner::item.Get()) bank->RemoveFoundWord(*word);
    // The delay goes by the tag of the effect's root: 0.05 s for the default collapse, 0.4 s for
    // others and for no template. CountRemoval goes by the template's name instead, so the two
    // must be kept in step separately.
    bool plain = collapseTemplate && collapseTemplate->Root().tag == "defaultCollapse";
    StartRoutine(DelayBlockMovement(
        std::move(positions), static_cast<float>(plain ? DEFAULT_COLLAPSE_DELAY : OTHER_COLLAPSE_DELAY)));
    CountRemoval(count, collapseTemplate);
    // Comes last, once the removed units have left kanaInScene and RemoveFoundWord has run.
    if (AI* game = AI::ai.Get()) game->HighlightWordsInScene();
}

// Removals with another effect, or with none, earn neither score nor sound here.
void BlockAnimations::CountRemoval(int count, const kf::TemplateRef& collapseTemplate) {
    if (!collapseTemplate || collapseTemplate->Name() != "blockCollapse") return;
    AI* game = AI::ai.Get();
    if (game && game->challengeMode) {
        game->UpdateScore(count);
    } else if (auto* sfx = SFXManager::item.Get()) {
        SFXManager::PlaySound(sfx->correctSound);
    }
}

void BlockAnimations::RemoveBlocks(const std::vector<Block*>& blocks,
                                   const kf::TemplateRef& collapseTemplate) {
    // Held weakly: a block may already be on its way out when its turn comes.
    std::vector<kf::Ref<Block>> refs(blocks.begin(), blocks.end());
    for (auto& ref : refs) {
        Block* b = ref.Get();
        // A block already being removed is passed over, or its unit would be taken off the tally
        // twice. The tally is lowered before the destruction because it reads the unit from the
        // block's label.
        if (!b || b->Obj().Removing()) continue;
        if (!b->elemental) UpdateKanaCounts(*b);
        DestroyBlock(*b, collapseTemplate);
    }
}

// A frozen block shatters with the ice effect whatever the caller chose, from its own template or
// else the shared one. If neither exists it goes without an effect, but it is destroyed all the
// same.
void BlockAnimations::DestroyBlock(Block& b, kf::TemplateRef collapseTemplate) {
    if (b.frozen) collapseTemplate = b.collapse.ice ? b.collapse.ice : Block::SharedCollapse().ice;
    if (collapseTemplate) {
        kf::Object& effect = kf::Engine::Current().Instantiate(collapseTemplate, b.Obj().Position(), nullptr);
        // Drops the references to effects that have ended, so the list doesn't grow through a long
        // game.
        std::erase_if(collapseEffects, [](const kf::Ref<kf::Object>& e) { return !e; });
        collapseEffects.emplace_back(&effect);
        StartRoutine(StopCollapseAnimation(kf::Ref<kf::Object>(&effect)));
    }
    kf::Destroy(&b.Obj());
}

void BlockAnimations::RemoveCollapseEffects() {
    for (const kf::Ref<kf::Object>& ref : collapseEffects)
        if (kf::Object* e = ref.Get(); e && !e->Removing()) kf::Destroy(e);
    collapseEffects.clear();
}

// The reference is weak because RemoveCollapseEffects may have removed the effect before the 1.5 s
// are up.
kf::Routine<> BlockAnimations::StopCollapseAnimation(kf::Ref<kf::Object> effect) {
    co_await kf::Wait(COLLAPSE_SECONDS);
    if (kf::Object* e = effect.Get()) kf::Destroy(e);
}

void BlockAnimations::UpdateKanaCounts(const Block& b) {
    AI* game = AI::ai.Get();
    if (!game) return;
    std::string unit = b.Text();
    auto it = game->kanaInScene.find(unit);
    if (it == game->kanaInScene.end()) {
        kf::Log::Error("Selected kana not in Scene");
        return;
    }
    // A unit's last block erases the entry instead of leaving a zero: a count of 2 becomes 1, and
    // a count of 1 leaves the map. A key in the map therefore means the unit is still on the
    // field.
    if (it->second > 1)
        it->second -= 1;
    else
        game->kanaInScene.erase(it);
}

// --- Ice -----------------------------------------------------------------------------------------

void BlockAnimations::StartIceAnimation(Block& b) {
    iceBlock = &b;
    // A second ice block joins the freeze under way: it ends when the first one's does.
    if (!iceStarted) {
        iceStartTick = kf::Time::GetClock().ScaledNow();
        iceTimer = 0.0f;
    }
    // Runs for a joining ice block too, so blocks that arrived since the first walk are frozen as
    // well.
    SetIceDetails(false);
    StartRoutine(StopIceAnimation());
    iceStarted = true;
}

void BlockAnimations::SetIceDetails(bool iceOff) {
    StartRoutine(ChangeBlockColor(iceOff ? BLOCK_DEFAULT : BLOCK_SNOW, !iceOff));
    if (Spawner* spawner = Spawner::spawner.Get()) spawner->updateSpawnSeconds = iceOff;
    if (BlockPanel* panel = BlockPanel::item.Get()) panel->spawnEnabled = iceOff;
}

kf::Routine<> BlockAnimations::ChangeBlockColor(std::string blockSprite, bool isFrozen) {
    AI* game = AI::ai.Get();
    if (!game) co_return;
    // The walk covers the blocks present when it begins. It pauses 0.05 s before each one it
    // changes, so 20 blocks take about a second, and a block can vanish during the pause; hence
    // the second check after it.
    std::vector<Block*> now = game->GetBlocksInScene();
    std::vector<kf::Ref<Block>> walk(now.begin(), now.end());
    for (const kf::Ref<Block>& ref : walk) {
        Block* b = ref.Get();
        if (!b || b->Obj().Removing() || b == iceBlock.Get()) continue;
        co_await kf::Wait(0.05);
        b = ref.Get();
        if (!b || b->Obj().Removing()) continue;
        // Elemental and marked blocks get the flag although they keep their picture, and
        // DestroyBlock picks the ice effect by that flag.
        b->frozen = isFrozen;
        // A block marked by a strike or a gust keeps the look that says so until it goes.
        if (!b->elemental && !b->marked) b->SetLook(blockSprite);
    }
}

// Passes on the start of the freeze, not a remaining time, so a call 5 s into a freeze waits 15 s
// more.
kf::Routine<> BlockAnimations::StopIceAnimation() {
    return RunThaw(this, iceStarted ? iceStartTick : kf::Time::GetClock().ScaledNow());
}

// Static with a weak reference, since the field may be gone when the wait ends. If a freeze starts
// at 100 s and a second ice block joins at 108 s, both routines wake at 120 s; the first thaws and
// clears iceStarted, the second leaves. The tick comparison keeps a routine of an old freeze from
// ending a newer one.
kf::Routine<> BlockAnimations::RunThaw(kf::Ref<BlockAnimations> self, std::int64_t freezeStart) {
    co_await kf::WaitScaledTicks{freezeStart + kf::Clock::SecondsToTicks(ICE_DELAY)};
    BlockAnimations* field = self.Get();
    // The first routine of a freeze to wake thaws it; the others find it over.
    if (!field || !field->iceStarted || field->iceStartTick != freezeStart) co_return;
    field->SetIceDetails(true);
    field->iceStarted = false;
    field->iceTimer = 0.0f;
}

void BlockAnimations::Describe(kf::JsonWriter& out) const {
    out.Set("soundDisabled", soundDisabled);
    out.Set("iceStarted", iceStarted);
    out.Set("iceTimer", iceTimer);
    out.Set("ICE_DELAY", ICE_DELAY);
    out.Set("iceBlock", static_cast<bool>(iceBlock));
    out.Set("BLOCK_DEFAULT", BLOCK_DEFAULT);
    out.Set("BLOCK_SNOW", BLOCK_SNOW);
    out.Set("BLOCK_WIND", BLOCK_WIND);
    out.Set("BLOCK_LIGHTNING", BLOCK_LIGHTNING);
}
