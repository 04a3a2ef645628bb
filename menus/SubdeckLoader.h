#pragma once
// Sets up a deck screen: the deck's title, author and cover, and its subdeck list. On the library
// deck screen it also runs the group selection overlay: one tile per group of the tapped subdeck,
// with its best score and word numbers, a tile playing its group and "Play" the whole subdeck.
// The first overlay shown brings the group tips with it.

#include <vector>

#include "net/GroupDetail.h"
#include "platform/core/Component.h"
#include "platform/core/CurrentInstance.h"
#include "platform/core/Ref.h"
#include "platform/core/Required.h"
#include "platform/core/ScreenData.h"

namespace kf {
class Image;
class Label;
}  // namespace kf

class SubdeckLoader : public kf::Component {
  public:
    static constexpr const char* LIBRARY_LIST = "SubdeckScroll";
    static constexpr float FIRST_X = -585.0f;
    static constexpr float FIRST_Y = 240.0f;
    static constexpr float COLUMN_WIDTH = 500.0f;
    static constexpr float LINE_HEIGHT = 235.0f;
    static constexpr int COLUMNS = 3;

    static inline kf::CurrentInstance<SubdeckLoader> item;

    kf::TemplateRef subdeckListTemplate;
    kf::TemplateRef groupTileTemplate;
    kf::TemplateRef groupTipsTemplate;
    std::vector<GroupDetail> groupsList;
    kf::Ref<kf::Object> subdeckScroll;
    kf::Ref<kf::Object> menuOverlay;
    kf::Ref<kf::Object> playButton;
    kf::Ref<kf::Object> groupSelect;
    int currentWordCount = 0;

    kf::Required<kf::Label> deckTitle;
    kf::Required<kf::Label> deckAuthor;
    kf::Required<kf::Image> coverImage;

    void Configure(const kf::ComponentSettings& settings) override;
    void Created() override;
    void Start() override;
    void Describe(kf::JsonWriter& out) const override;

    void ShowGroupsPopup(int subdeckId);
    void HandleTutorialTip();
    void CloseGroupsPopup();
    void RemoveTutorialTips();

  private:
    void SetupOverlay();
    std::vector<GroupDetail> GetGroupDetails();
    void DisplayGroups();
    void SetGroupDetails(kf::Object& tile, const GroupDetail& detail);
    void SetWordRange(kf::Object& tile, int groupWordCount);
    void LoadGame(int subdeckId);
    // The tiles' scroll range: every line of tiles, when the container scrolls.
    void SizeGroupSelect(std::size_t tiles);
};
