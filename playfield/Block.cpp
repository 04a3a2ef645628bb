/*
 * Moves a block down until its first contact, hands the landing to BlockAnimations, and turns taps
 * into a guess. A first tap selects the block through BlockAnimations; a quick second one asks
 * BlockController whether the guess spells a word and goes on to the right or wrong entry. Those
 * two steps, the tap and the selection are virtual, so derived blocks can change the reaction and
 * keep the falling. Text, tint and picture live in the label and image components, not in the
 * block, and reading them without such a component gives an empty value.
 */
#include "playfield/Block.h"

#include "audio/SFXManager.h"
#include "ingame/ButtonControls.h"
#include "ingame/CameraShake.h"
#include "ingame/Word.h"
#include "ingame/WordSpawner.h"
#include "platform/core/AudioPlayer.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Object.h"
#include "platform/core/ui/Image.h"
#include "platform/core/ui/Label.h"
#include "playfield/BlockAnimations.h"
#include "playfield/BlockController.h"

kf::CurrentInstance<Block> Block::block;

void Block::Configure(const kf::ComponentSettings& s) {
    speed = s.Float("speed", speed);
    elemental = s.Bool("elemental", elemental);
    selectedBlockColor = s.ColorValue("selectedBlockColor", selectedBlockColor);
    wrongFlashColor = s.ColorValue("wrongFlashColor", wrongFlashColor);
    blockSound = s.String("blockSound", blockSound);
    collapse.plain = s.OptionalTemplate("collapseTemplate");
    collapse.wind = s.OptionalTemplate("windCollapseTemplate");
    collapse.lightning = s.OptionalTemplate("lightningCollapseTemplate");
    collapse.ice = s.OptionalTemplate("iceCollapseTemplate");
}

void Block::Created() {
    // Taken at once as well: a block spawned this frame can be tapped before its first frame.
    TakeServices();
}

void Block::Start() {
    TakeServices();
}

// Runs from Created and again from Start, so it must bear repeating: references already held are
// kept, and only empty ones are filled. A collapse template this block lacks leaves the shared one
// as an earlier block set it.
void Block::TakeServices() {
    block = this;
    if (!blockAnimations) blockAnimations = BlockAnimations::item;
    if (!controller) controller = BlockController::item;
    if (!blockSFX) blockSFX = Obj().GetComponent<kf::AudioPlayer>();
    if (collapse.plain) sharedCollapse.plain = collapse.plain;
    if (collapse.wind) sharedCollapse.wind = collapse.wind;
    if (collapse.lightning) sharedCollapse.lightning = collapse.lightning;
    if (collapse.ice) sharedCollapse.ice = collapse.ice;
}

void Block::Update() {
    if (speed == 0.0f) return;
    kf::Vec3 p = Obj().LocalPosition();
    // Scaled by the frame's time, so the fall doesn't depend on the frame rate: at speed 4 a frame
    // of 0.02 s lowers the block by 0.08.
    p.y -= speed * kf::Time::DeltaTime();
    Obj().SetLocalPosition(p);
}

void Block::OnTriggerEnter(kf::Object& other) {
    (void)other;
    // Stopped before the snap, since GetBlocksInLane counts a block as resting only at speed 0 or
    // less. When a lane closes up, MoveBlocksInLane gives the block a speed again and its next
    // contact lands it here once more.
    speed = 0.0f;
    if (BlockAnimations* animations = Animations()) animations->SnapBlockToGrid(*this);
}

BlockAnimations* Block::Animations() const {
    BlockAnimations* animations = blockAnimations.Get();
    return animations ? animations : BlockAnimations::item.Get();
}

void Block::OnTap() {
    Tapped();
}

void Block::Tapped() {
    if (!touchable) return;
    double now = kf::Time::Now();
    // With taps at 10.0, 10.3 and 10.9 s, the first selects, the second comes 0.3 s later and
    // checks the guess, and the third, 0.6 s after that, selects only if the block is no longer
    // selected. An untouchable block returns earlier and leaves lastClickTime alone.
    if (now - lastClickTime < TIME_ALLOWED_BETWEEN_CLICKS) {
        HandleDoubleClick();
    } else if (!blockSelected) {
        SelectBlock();
    }
    lastClickTime = now;
}

void Block::SelectBlock() {
    if (BlockAnimations* animations = Animations()) animations->SelectBlock(*this);
}

BlockController* Block::Controller() const {
    BlockController* entry = controller.Get();
    return entry ? entry : BlockController::item.Get();
}

void Block::HandleDoubleClick() {
    BlockController* entry = Controller();
    // Without a controller there is no word to find, so the tap counts as a wrong entry.
    if (Word* word = entry ? entry->GetCorrectlySpelledWord() : nullptr)
        HandleCorrectEntry(*word);
    else
        HandleWrongEntry();
}

void Block::HandleCorrectEntry(Word& w) {
    if (BlockController* entry = Controller()) entry->HandleCorrectEntry(w);
}

void Block::HandleWrongEntry() {
    if (auto* shake = kf::Engine::Current().FindComponent<CameraShake>(true))
        shake->shakeDuration = CameraShake::WRONG_ENTRY_SHAKE;
    // The guessed blocks are gathered by blockSelected and the try is counted from currentGuess,
    // both before ClearSelection runs. The flash comes after it, on weak references.
    std::vector<kf::Ref<Block>> guessed;
    for (Block* b : kf::Engine::Current().FindComponents<Block>(true))
        if (b->blockSelected) guessed.emplace_back(b);
    if (auto* bank = WordSpawner::item.Get()) bank->CountWrongTry(WordSpawner::currentGuess);
    ButtonControls::ClearSelection();
    for (auto& ref : guessed)
        if (Block* b = ref.Get()) b->FlashWrong();
    if (auto* sfx = SFXManager::item.Get()) SFXManager::PlaySound(sfx->incorrectSound);
}

void Block::PlayBlockSound() {
    kf::AudioPlayer* player = blockSFX.Get();
    if (!player) return;
    // The landing volume is 0.6 times the effects player's volume, so 0.5 there gives 0.3. Without
    // that player defaultVolume stands in, and without an SFXManager the factor stays 1.
    float shared = 1.0f;
    if (auto* sfx = SFXManager::item.Get()) {
        if (auto* effects = sfx->SFX.Get())
            shared = effects->Volume();
        else
            shared = sfx->defaultVolume;
    }
    player->SetVolume(BLOCK_VOLUME * shared);
    player->PlayOneShot(blockSound);
}

void Block::FlashWrong() {
    SetTint(wrongFlashColor);
    StartRoutine(EndWrongFlash());
}

kf::Routine<> Block::EndWrongFlash() {
    co_await kf::Wait(WRONG_FLASH_SECONDS);
    // A tap during the flash has selected it again, or a freeze has changed it: leave that be.
    if (Tint() == wrongFlashColor)
        SetTint(blockSelected ? selectedBlockColor : kf::Color{1.0f, 1.0f, 1.0f, 1.0f});
}

std::string Block::Text() const {
    if (auto* label = Obj().GetComponentInChildren<kf::Label>(true)) return label->Text();
    return {};
}

void Block::SetText(const std::string& unit) {
    if (auto* label = Obj().GetComponentInChildren<kf::Label>(true)) label->SetText(unit);
}

void Block::SetTint(kf::Color color) {
    if (auto* image = Obj().GetComponent<kf::Image>()) image->color = color;
}

kf::Color Block::Tint() const {
    if (auto* image = Obj().GetComponent<kf::Image>()) return image->color;
    return {};
}

void Block::SetLook(const std::string& sprite) {
    if (sprite.empty()) return;
    if (auto* image = Obj().GetComponent<kf::Image>()) image->SetSprite(sprite);
}

std::string Block::Look() const {
    if (auto* image = Obj().GetComponent<kf::Image>()) return image->Sprite();
    return {};
}

// Clearing touchable makes Tapped ignore the block, while marked keeps ChangeBlockColor from
// replacing its picture during a freeze or thaw.
void Block::Mark() {
    marked = true;
    touchable = false;
}

void Block::DescribeBlock(kf::JsonWriter& out) const {
    out.Set("speed", speed);
    out.Set("blockSelected", blockSelected);
    out.Set("touchable", touchable);
    out.Set("marked", marked);
    out.Set("frozen", frozen);
    out.Set("elemental", elemental);
    out.Set("text", Text());
    out.Set("lastClickTime", lastClickTime);
}

void Block::Describe(kf::JsonWriter& out) const {
    DescribeBlock(out);
}
