/*
 * Runs the tutorial as numbered steps over a set of popups and two rows of blocks. Start prepares
 * the lanes, binds the buttons and shows the first popup. After that two sources drive ShowNext:
 * the popup buttons ask for fixed steps (1, 3 and 7), while ShowNextStep, called for instance on a
 * row's first landing, follows nextPopup through 2, 4, 5 and 6. Both work on the same popups list,
 * where a slot keeps its index after its popup is gone.
 */
#include "tutorial/Tutorial.h"

#include <functional>
#include <string>

#include "audio/SFXManager.h"
#include "navigation/LevelManager.h"
#include "navigation/Screens.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/core/ui/Button.h"
#include "playfield/BlockPanel.h"
#include "playfield/Spawner.h"
#include "tutorial/AITutorial.h"
#include "tutorial/BlockAnimationsTutorial.h"
#include "tutorial/TutorialBlock.h"

kf::CurrentInstance<Tutorial> Tutorial::item;

namespace {

// Popups count from 0 in code but from 1 in the screen file: 0 gives "PopUp1", whose button is
// then looked up as "PopUp1/Button".
std::string PopupName(int popupNum) {
    return "PopUp" + std::to_string(popupNum + 1);
}

}  // namespace

void Tutorial::Configure(const kf::ComponentSettings& s) {
    blockTemplate = s.Template("blockTemplate");
    laneTemplate = s.Template("laneTemplate");
    elementalBlocks = s.TemplateList("elementalBlocks");
    if (elementalBlocks.empty()) s.Fail("needs 'elementalBlocks', a list of at least one template");
    laneCount = s.Int("laneCount", laneCount);
    for (int k = 0; k < POPUP_COUNT; ++k) {
        popupElements[k] = s.Require<kf::Object>(PopupName(k));
        popupButtons[k] = s.Require<kf::Button>(PopupName(k) + "/Button");
    }
}

void Tutorial::Created() {
    item = this;
    blockAnimations = BlockAnimationsTutorial::item;
    popups.clear();
    for (const auto& element : popupElements) {
        kf::Object* popup = element.Get();
        if (popup) popup->SetActive(false);
        // Added even when null, so that an index in this list means the same popup as in
        // popupElements.
        popups.emplace_back(popup);
    }
}

void Tutorial::Start() {
    // Created may have run before the field's own, when its current instance was not yet set.
    if (!blockAnimations) blockAnimations = BlockAnimationsTutorial::item;
    // The folder and lanes must exist before the first popup's button can call for a row.
    CreateBlocksFolder();
    CreateSpawnerLanes();
    // What each popup's button does: the three that move the script on, the last that leaves it,
    // and the two hints that only step aside.
    auto bind = [this](int popupNum, std::function<void()> action) {
        if (kf::Button* button = popupButtons[popupNum].Get())
            button->AddListener(*this, [action] {
                SFXManager::PlayClick();
                action();
            });
    };
    bind(BlockFall, [this] { ShowNext(1); });
    bind(WordAvail, [this] { ShowNext(3); });
    bind(TapBlocks, [this] { HidePopup(TapBlocks); });
    bind(PowerUps, [this] { ShowNext(7); });
    bind(GameStart, [this] { EndTutorial(); });
    bind(WrongGuess, [this] { HidePopup(WrongGuess); });
    ShowPopup(BlockFall);
}

void Tutorial::ShowNext(int popupNum) {
    switch (popupNum) {
        case 1:
            RemovePopup(BlockFall);
            SpawnNewBlocks(false);
            TouchableBlocks(false);
            break;
        case 2:
            ShowPopup(WordAvail);
            break;
        case 3:
            RemovePopup(WordAvail);
            ShowPopup(TapBlocks);
            TouchableBlocks(true);
            break;
        case 4:
            RemovePopup(TapBlocks);
            break;
        case 5:
            // Must be cleared before the row drops; otherwise its first landing would not call
            // ShowNextStep, and step 6 with the power-up popup would not follow.
            if (BlockAnimationsTutorial* field = blockAnimations.Get()) field->popUpTripped = false;
            SpawnNewBlocks(true);
            TouchableBlocks(false);
            break;
        case 6:
            ShowPopup(PowerUps);
            break;
        case 7:
            RemovePopup(PowerUps);
            ShowPopup(GameStart);
            break;
        case 8:
            ShowPopup(WrongGuess);
            break;
        default:
            kf::Log::Error("Tutorial popup out of range.");
            break;
    }
}

// Skips 3 because the WordAvail button runs that step itself. Step 6 returns itself, so further
// calls only repeat it, which does nothing once the PowerUps popup has been removed.
std::int32_t Tutorial::StepAfter(std::int32_t step) {
    switch (step) {
        case 2:
            return 4;
        case 4:
            return 5;
        case 5:
            return 6;
        default:
            return step;
    }
}

void Tutorial::ShowNextStep() {
    ShowNext(nextPopup);
    nextPopup = StepAfter(nextPopup);
}

void Tutorial::ShowPopup(int popupNum) {
    if (popupNum < 0 || popupNum >= static_cast<int>(popups.size())) return;
    if (kf::Object* popup = popups[popupNum].Get(); popup && !popup->Removing()) popup->SetActive(true);
}

// Keeps the object and its slot, so a hint such as WrongGuess can be shown again; RemovePopup is
// final.
void Tutorial::HidePopup(int popupNum) {
    if (kf::Object* popup = popups[popupNum].Get()) popup->SetActive(false);
}

void Tutorial::RemovePopup(int popupNum) {
    if (popupNum < 0 || popupNum >= static_cast<int>(popups.size())) return;
    if (kf::Object* popup = popups[popupNum].Get(); popup && !popup->Removing()) {
        popup->SetActive(false);
        kf::Destroy(popup);
    }
    // With the slot empty, later calls to show this popup are ignored and Describe reports it as
    // removed.
    popups[popupNum] = nullptr;
}

void Tutorial::EndTutorial() {
    LevelManager::LoadLevel(Screens::MAIN_MENU);
}

void Tutorial::TouchableBlocks(bool touchable) {
    if (AITutorial* field = AITutorial::ai.Get()) field->TouchableBlocks(touchable);
}

void Tutorial::CreateBlocksFolder() {
    blockParent = &Spawner::BlocksFolder();
}

void Tutorial::CreateSpawnerLanes() {
    lanes = Spawner::CreateLanes(laneTemplate, Obj(), laneCount);
}

void Tutorial::SpawnNewBlocks(bool elemental) {
    // No row is ever called in by a swipe here.
    if (BlockPanel* panel = BlockPanel::item.Get()) panel->spawnEnabled = false;
    for (const kf::Ref<kf::Object>& ref : lanes) {
        kf::Object* lane = ref.Get();
        if (!lane) continue;
        int x = static_cast<int>(lane->Position().x);
        // In the second row the lane at x 4 gets the power-up block, which takes no kana. With
        // eight lanes the rows use 8 + 7 = 15 units, the whole supply.
        bool power = elemental && x == 4;
        Block* b = Spawner::DropBlock(power ? elementalBlocks.front() : blockTemplate, blockParent.Get(), x);
        if (b && !power) SetBlockText(*b);
    }
    // Done once after the loop, when the whole row has its kana, so words spanning several new
    // blocks can be found.
    if (AITutorial* field = AITutorial::ai.Get()) field->HighlightWordsInScene();
}

void Tutorial::SetBlockText(Block& block) {
    // The two rows use the fixed supply exactly: no top-up as in the game.
    if (AITutorial* field = AITutorial::ai.Get()) field->GiveNextKana(block);
}

void Tutorial::Describe(kf::JsonWriter& out) const {
    out.Set("nextPopup", nextPopup);
    out.Set("blockSelected", blockSelected);
    out.Set("laneCount", laneCount);
    out.Set("lanes", static_cast<int>(lanes.size()));
    kf::Value shown = kf::Value::MakeArray();
    for (const kf::Ref<kf::Object>& ref : popups) {
        const kf::Object* popup = ref.Get();
        shown.Push(popup && !popup->Removing() ? (popup->ActiveSelf() ? "shown" : "hidden") : "removed");
    }
    out.Set("popups", shown);
}
