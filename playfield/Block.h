#pragma once
// A block of the play field: it falls at its own speed, stops on its first contact and snaps to
// the grid. The kana block carries one kana unit in a child label; the elemental blocks derive
// from it and replace only the tap.

#include <string>

#include "platform/core/Component.h"
#include "platform/core/CurrentInstance.h"
#include "platform/core/EngineLocal.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/core/ScreenData.h"

namespace kf {
class AudioPlayer;
class Image;
class Label;
}  // namespace kf

class BlockController;
class BlockAnimations;
class Word;

class Block : public kf::Component {
  public:
    static constexpr float DEFAULT_SPEED = 4.0f;
    static constexpr float SPEED_REDUCTION_AMOUNT = 0.5f;
    static constexpr float TIME_ALLOWED_BETWEEN_CLICKS = 0.5f;
    static constexpr float BLOCK_VOLUME = 0.6f;

    // The collapse effects every block shares; kept apart from any one block so they stay usable
    // after the block that brought them is gone.
    struct CollapseTemplates {
        kf::TemplateRef plain;
        kf::TemplateRef wind;
        kf::TemplateRef lightning;
        kf::TemplateRef ice;
    };

    // The most recently started block.
    static kf::CurrentInstance<Block> block;
    static const CollapseTemplates& SharedCollapse() { return sharedCollapse; }

    bool blockSelected = false;
    bool elemental = false;
    bool frozen = false;
    bool touchable = true;
    // Taken by a lightning strike or a gust of wind that has not fired yet: untouchable until
    // it goes, and no other strike, gust or word takes it.
    bool marked = false;
    float speed = DEFAULT_SPEED;
    kf::Color selectedBlockColor{188 / 255.0f, 188 / 255.0f, 188 / 255.0f, 1.0f};
    // A wrong guess flashes its blocks this colour for a moment, beside the shake and the sound.
    kf::Color wrongFlashColor{1.0f, 0.42f, 0.42f, 1.0f};
    static constexpr float WRONG_FLASH_SECONDS = 0.3f;
    kf::Ref<BlockController> controller;
    kf::Ref<BlockAnimations> blockAnimations;
    CollapseTemplates collapse;
    kf::Ref<kf::AudioPlayer> blockSFX;
    std::string blockSound = "BlockLand";
    // Scaled-clock time of the previous tap.
    double lastClickTime = 0.0;

    void Configure(const kf::ComponentSettings& settings) override;
    void Created() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(kf::Object& other) override;
    void OnTap() override;
    bool ReceivesTaps() const override { return true; }
    void Describe(kf::JsonWriter& out) const override;

    // The block's kana unit ("" for elemental blocks).
    std::string Text() const;
    void SetText(const std::string& unit);
    void SetTint(kf::Color color);
    kf::Color Tint() const;
    // The block's picture (its normal, frozen, struck or blown look); "" leaves it unchanged.
    void SetLook(const std::string& sprite);
    std::string Look() const;
    // Taken by an effect about to remove it: untouchable from now on.
    void Mark();
    // Tints the block red for a moment (it was part of a wrong guess), then as it is by then.
    void FlashWrong();

    void PlayBlockSound();
    // A quick second tap: the guess is checked against the bank.
    void HandleDoubleClick();
    // What a checked guess sets off: the game scores a right word and shakes at a wrong one,
    // the tutorial answers with its popups instead. Public for typed text that spells no word.
    virtual void HandleWrongEntry();

  protected:
    // The kana block's reaction to a tap; the elemental blocks replace it.
    virtual void Tapped();
    // Adds this block to the guess. The tutorial's block also moves its script on.
    virtual void SelectBlock();
    // A right guess: the game scores it, the tutorial moves its script on.
    virtual void HandleCorrectEntry(Word& w);
    // The field's word entry, taken again from the one live copy if ours has gone.
    BlockController* Controller() const;
    void DescribeBlock(kf::JsonWriter& out) const;
    // The field's animations, taken again from the one live copy if ours has gone.
    BlockAnimations* Animations() const;

  private:
    kf::Routine<> EndWrongFlash();
    void TakeServices();
    static inline kf::EngineLocal<CollapseTemplates> sharedCollapse;
};
