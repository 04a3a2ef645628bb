/*
 * Fills the deck screen's header, creates its subdeck list and, for the library's list, runs the
 * group overlay that takes the list's place. Start finds the overlay's parts through SetupOverlay,
 * and ShowGroupsPopup relies on them. A showing reads the groups from ResponseDetails::groupsJSON,
 * which must be stored by then, hides the list, rebuilds the tiles and points Play at the tapped
 * subdeck; CloseGroupsPopup brings the list back. The word numbers run on from tile to tile, so
 * tiles must be made in list order.
 */
#include "menus/SubdeckLoader.h"

#include <string>

#include "audio/SFXManager.h"
#include "menus/CoverDownload.h"
#include "menus/Group.h"
#include "menus/GroupScore.h"
#include "menus/RowParts.h"
#include "menus/WordRange.h"
#include "navigation/LevelManager.h"
#include "net/JsonHelper.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Log.h"
#include "platform/core/ui/Button.h"
#include "platform/core/ui/Image.h"
#include "platform/core/ui/Label.h"
#include "platform/core/ui/ScrollArea.h"
#include "state/PlayerPrefsManager.h"
#include "state/ResponseDetails.h"

void SubdeckLoader::Configure(const kf::ComponentSettings& s) {
    subdeckListTemplate = s.Template("subdeckListTemplate");
    groupTileTemplate = s.OptionalTemplate("groupTileTemplate");
    groupTipsTemplate = s.OptionalTemplate("groupTipsTemplate");
    deckTitle = s.Require<kf::Label>("DeckTitle");
    deckAuthor = s.Require<kf::Label>("Author");
    coverImage = s.Require<kf::Image>("CoverImage");
}

void SubdeckLoader::Created() {
    item = this;
}

void SubdeckLoader::Start() {
    item = this;
    kf::Engine& engine = Obj().GetEngine();
    SetupOverlay();
    if (kf::Image* cover = coverImage.Get())
        cover->StartRoutine(CoverDownload::Fetch(cover, ResponseDetails::selectedDeckUrl));
    row_parts::ShowPlain(deckTitle.Get(), ResponseDetails::selectedDeckName);
    row_parts::ShowPlain(deckAuthor.Get(), ResponseDetails::selectedDeckAuthor);
    if (kf::Object* canvas = engine.Find("PrimaryCanvas", true))
        subdeckScroll = &engine.Instantiate(subdeckListTemplate, canvas);
    else
        kf::Log::Error("The deck screen has no \"PrimaryCanvas\"");
    // The tip goes at once when the stored flag is already 1. HandleTutorialTip sets that flag
    // when the first overlay opens.
    if (PlayerPrefsManager::GetSubdeckTip() == 1) kf::Destroy(engine.Find("TutorialTip", true));
}

void SubdeckLoader::SetupOverlay() {
    // The template's name tells the two kinds of deck screen apart. With any other list
    // menuOverlay stays null, which ShowGroupsPopup checks before it does anything.
    if (!subdeckListTemplate || subdeckListTemplate->Name() != LIBRARY_LIST) return;
    kf::Engine& engine = Obj().GetEngine();
    menuOverlay = engine.Find("MenuOverlay", true);
    groupSelect = engine.Find("GroupSelect", true);
    playButton = engine.Find("Play", true);
    if (!menuOverlay || !groupSelect || !playButton) {
        kf::Log::Error("The deck screen's group overlay lacks \"MenuOverlay\", \"GroupSelect\" or \"Play\"");
        return;
    }
    menuOverlay->SetActive(false);
    kf::BindButton(engine.Find("MenuOverlay/CloseButton", true), *this, &SubdeckLoader::CloseGroupsPopup);
}

std::vector<GroupDetail> SubdeckLoader::GetGroupDetails() {
    // JSON that cannot be read counts as an empty list, so the overlay then opens without tiles.
    return JsonHelper::FromJson<GroupDetail>(ResponseDetails::groupsJSON)
        .value_or(std::vector<GroupDetail>{});
}

void SubdeckLoader::ShowGroupsPopup(int subdeckId) {
    if (!menuOverlay) {
        kf::Log::Error("This deck screen has no group overlay");
        return;
    }
    groupsList = GetGroupDetails();
    if (kf::Object* list = subdeckScroll.Get()) list->SetActive(false);
    menuOverlay->SetActive(true);
    DisplayGroups();
    // Play carries the latest showing's subdeck only.
    auto* button = playButton->GetComponentInChildren<kf::Button>(true);
    if (!button) return;
    // Listeners add up: without this, a tap after two showings would call LoadGame twice, once
    // with each showing's id.
    button->RemoveAllListeners();
    button->AddListener(*this, [this, subdeckId] { LoadGame(subdeckId); });
}

void SubdeckLoader::DisplayGroups() {
    kf::Object* container = groupSelect.Get();
    if (!container || !groupTileTemplate) return;
    // A showing replaces the tiles of any earlier one still on the overlay.
    for (Group* old : container->GetComponentsInChildren<Group>(true))
        kf::Destroy(&old->Obj());
    // Starts the word numbers again at 1; otherwise a second showing would count on from the end
    // of the first.
    currentWordCount = 0;
    float x = FIRST_X;
    float y = FIRST_Y;
    int count = 0;
    for (const GroupDetail& group : groupsList) {
        kf::Object& tile = Obj().GetEngine().Instantiate(groupTileTemplate, container);
        SetGroupDetails(tile, group);
        SetWordRange(tile, group.word_count);
        tile.SetLocalPosition({x, y, 0.0f});
        // The count rises before the test, so the first three tiles stand at x -585, -85 and 415
        // with y 240, and the fourth begins the next line at x -585, y 5.
        if (++count % COLUMNS == 0) {
            y -= LINE_HEIGHT;
            x = FIRST_X;
        } else {
            x += COLUMN_WIDTH;
        }
    }
    SizeGroupSelect(groupsList.size());
}

// Does nothing unless the container's parent carries a ScrollArea, so a container that does not
// scroll is left as it is.
void SubdeckLoader::SizeGroupSelect(std::size_t tiles) {
    kf::Object* container = groupSelect.Get();
    kf::Object* view = container ? container->Parent() : nullptr;
    auto* area = view ? view->GetComponent<kf::ScrollArea>() : nullptr;
    if (!area) return;
    // Rounds up to whole lines: 6 tiles give (6 + 2) / 3 = 2 lines and a height of 470, 7 tiles
    // give 3 lines and 705, and 0 tiles give 0.
    const std::size_t lines = (tiles + COLUMNS - 1) / COLUMNS;
    // From the top of the first line's tiles to the bottom of the last, with the view's margins.
    const float height = lines == 0 ? 0.0f : static_cast<float>(lines) * LINE_HEIGHT;
    area->SetContentSize({container->Size().x, height});
    // Each showing starts at the top, whatever scroll position the last one was left at.
    area->SetOffset({0.0f, 0.0f});
}

void SubdeckLoader::SetGroupDetails(kf::Object& tile, const GroupDetail& detail) {
    if (kf::Label* score = row_parts::LabelIn<GroupScore>(tile)) score->SetText(std::to_string(detail.score));
    if (auto* record = tile.GetComponent<Group>()) {
        record->id = detail.id;
        record->score = detail.score;
    }
}

// The range counts from 1 and includes both ends: groups of 10 and then 8 words read "1 - 10" and
// "11 - 18".
void SubdeckLoader::SetWordRange(kf::Object& tile, int groupWordCount) {
    if (kf::Label* range = row_parts::LabelIn<WordRange>(tile))
        range->SetText(std::to_string(currentWordCount + 1) + " - " +
                       std::to_string(currentWordCount + groupWordCount));
    // Advances even when the tile has no range label, so the numbers on later tiles stay right.
    currentWordCount += groupWordCount;
}

void SubdeckLoader::LoadGame(int subdeckId) {
    // The whole subdeck: no group left selected by an earlier game decides the words.
    if (LevelManager* levels = LevelManager::levelManager.Get()) levels->PlaySubdeck(subdeckId);
}

void SubdeckLoader::CloseGroupsPopup() {
    SFXManager::PlayClick();
    for (Group* tile : Obj().GetEngine().FindComponents<Group>(true))
        kf::Destroy(&tile->Obj());
    if (kf::Object* overlay = menuOverlay.Get()) overlay->SetActive(false);
    if (kf::Object* list = subdeckScroll.Get()) list->SetActive(true);
}

// Acts only while the stored flag is 0. The flag becomes 1 before the tips are made, so later
// overlays bring none, even if this screen had no template or canvas for them.
void SubdeckLoader::HandleTutorialTip() {
    if (PlayerPrefsManager::GetSubdeckTip() != 0) return;
    kf::Engine& engine = Obj().GetEngine();
    kf::Destroy(engine.Find("TutorialTip", true));
    PlayerPrefsManager::SetSubdeckTip(1);
    kf::Object* canvas = engine.Find("PrimaryCanvas", true);
    if (!groupTipsTemplate || !canvas) return;
    kf::Object& tips = engine.Instantiate(groupTipsTemplate, canvas);
    if (!kf::BindButton(tips.FindChild("DismissButton"), *this, &SubdeckLoader::RemoveTutorialTips))
        kf::Log::Error("The group tips have no \"DismissButton\"");
}

void SubdeckLoader::RemoveTutorialTips() {
    SFXManager::PlayClick();
    // HandleTutorialTip keeps no reference to the tips it makes, so they are found here by the
    // name of the copy.
    kf::Destroy(Obj().GetEngine().Find("GroupTips(Clone)", true));
    PlayerPrefsManager::SetGroupTips(1);
}

void SubdeckLoader::Describe(kf::JsonWriter& out) const {
    out.Set("groupsList", static_cast<int>(groupsList.size()));
    out.Set("currentWordCount", currentWordCount);
    out.Set("overlay", static_cast<bool>(menuOverlay));
}
