#pragma once
// The deck list of the library and of the catalogue results: one row per deck of the stored deck
// list, two to a line, each with its cover (downloaded), type icon, title, author and word count.
// The catalogue's ShopDeckScroll differs only in the row record it fills.
//
// The list template holds a scroll area whose content is "Content" and the label "ResultsText";
// the row template carries a Deck (or ShopDeck) record, a button and the five deck marks.

#include <string>
#include <vector>

#include "net/DeckDetail.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/ScreenData.h"

namespace kf {
class Label;
class Object;
}  // namespace kf

struct ReviewCounts;

class DeckScroll : public kf::Component {
  public:
    static constexpr const char* NO_RESULTS = "Sorry, no results found.";
    static constexpr float LINE_HEIGHT = 328.0f;
    static constexpr float LEFT_X = 406.0f;
    static constexpr float RIGHT_X = 1250.0f;
    static constexpr float FIRST_Y = -147.0f;

    kf::TemplateRef rowTemplate;
    // What the list says when it has no rows.
    std::string emptyText = NO_RESULTS;
    std::vector<DeckDetail> decksList;
    kf::Ref<kf::Object> scrollContent;
    kf::Ref<kf::Label> resultsText;
    // Sprite paths of the type icons.
    std::string MUSIC;
    std::string BOOKS;
    std::string VIDEO;

    void Configure(const kf::ComponentSettings& settings) override;
    void Start() override;
    void Describe(kf::JsonWriter& out) const override;

    virtual std::vector<DeckDetail> GetDeckDetails();
    virtual void SetDeckDetails(kf::Object& row, const DeckDetail& detail);

    void LoadSprites();
    void DisplayDecks();
    // Each library row's "Due" label: "12 due", empty for a deck with nothing due.
    void ShowDue(const ReviewCounts& counts);
    // The sprite path for a deck type, or empty (logged) for a type without an icon.
    std::string TypeIcon(const std::string& type, int deckID) const;

  protected:
    // Fills the parts every row shows, whichever record it carries.
    void SetSharedDetails(kf::Object& row, const DeckDetail& detail);
};
