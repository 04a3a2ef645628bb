#pragma once
// The tutorial's script: its six popups, its lanes and the two scripted rows. It has no timers:
// the player's popup buttons and the tutorial field's first landing, first selection and first
// correct word move it on, one numbered step at a time.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/CurrentInstance.h"
#include "platform/core/Ref.h"
#include "platform/core/Required.h"
#include "platform/core/ScreenData.h"

namespace kf {
class Button;
class Object;
}  // namespace kf
class Block;
class BlockAnimationsTutorial;
class WordSpawnerTutorial;

class Tutorial : public kf::Component {
  public:
    // The popups by number; popup k is the screen element "PopUp" followed by k + 1.
    enum PopUp : int {
        BlockFall = 0,
        WordAvail = 1,
        TapBlocks = 2,
        PowerUps = 3,
        GameStart = 4,
        WrongGuess = 5
    };
    static constexpr int POPUP_COUNT = 6;

    static kf::CurrentInstance<Tutorial> item;

    // Indexed by PopUp; a removed popup reads null and cannot be shown again.
    std::vector<kf::Ref<kf::Object>> popups;
    std::int32_t nextPopup = 2;
    bool blockSelected = false;
    int laneCount = 8;
    std::vector<kf::Ref<kf::Object>> lanes;
    kf::Ref<kf::Object> blockParent;
    kf::TemplateRef blockTemplate;
    kf::TemplateRef laneTemplate;
    // Only the first is used: the power-up block of the second row.
    std::vector<kf::TemplateRef> elementalBlocks;
    kf::Ref<BlockAnimationsTutorial> blockAnimations;
    kf::Ref<WordSpawnerTutorial> wordSpawner;

    void Configure(const kf::ComponentSettings& settings) override;
    void Created() override;
    void Start() override;
    void Describe(kf::JsonWriter& out) const override;

    // Carries out step popupNum (1 to 8); any other number is only logged.
    void ShowNext(int popupNum);
    // The step the field's event stands for, then the next such step: 2, 4, 5, then 6 for good.
    void ShowNextStep();
    static std::int32_t StepAfter(std::int32_t step);
    void ShowPopup(int popupNum);
    void RemovePopup(int popupNum);

    void SpawnNewBlocks(bool elemental);
    void SetBlockText(Block& block);
    void CreateBlocksFolder();
    void CreateSpawnerLanes();

  private:
    void HidePopup(int popupNum);
    void EndTutorial();
    void TouchableBlocks(bool touchable);
    std::array<kf::Required<kf::Object>, POPUP_COUNT> popupElements;
    std::array<kf::Required<kf::Button>, POPUP_COUNT> popupButtons;
};
