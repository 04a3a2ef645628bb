/*
 * Builds a two-column list of deck rows from the JSON held in ResponseDetails. Start finds the
 * list's parts, gets the records, sizes the scroll content and then makes the rows; ShowDue runs
 * later, when the review counts arrive, and works on the rows that exist by then. GetDeckDetails
 * and SetDeckDetails are virtual, so a derived list can supply other records and fill another row
 * component while it keeps this layout.
 */
#include "menus/DeckScroll.h"

#include <algorithm>
#include <cmath>

#include "menus/CoverDownload.h"
#include "menus/Deck.h"
#include "menus/DeckAuthor.h"
#include "menus/DeckCover.h"
#include "menus/DeckTitle.h"
#include "menus/DeckType.h"
#include "menus/DeckWordCount.h"
#include "menus/RowParts.h"
#include "net/APICalls.h"
#include "net/JsonHelper.h"
#include "net/ReviewRequests.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Log.h"
#include "platform/core/ui/Image.h"
#include "platform/core/ui/Label.h"
#include "platform/core/ui/ScrollArea.h"
#include "state/ResponseDetails.h"

void DeckScroll::Configure(const kf::ComponentSettings& s) {
    rowTemplate = s.Template("rowTemplate");
    emptyText = s.String("emptyText", emptyText);
}

void DeckScroll::Start() {
    // Must come before DisplayDecks, because TypeIcon returns these paths and they are empty until
    // now.
    LoadSprites();
    if (kf::Object* content = Obj().FindChild("Content")) scrollContent = content;
    if (kf::Object* results = Obj().FindChild("ResultsText"))
        resultsText = results->GetComponent<kf::Label>();
    decksList = GetDeckDetails();
    if (decksList.empty()) {
        if (kf::Label* label = resultsText.Get()) label->SetText(emptyText);
        return;
    }
    // Two rows share a line and an odd last row still needs a whole one: 5 decks give ceil(2.5) =
    // 3 lines, so a height of 3 * 328 = 984.
    const float lines = std::ceil(static_cast<float>(decksList.size()) * 0.5f);
    if (auto* area = Obj().GetComponent<kf::ScrollArea>()) {
        area->SetContentSize({100.0f, lines * LINE_HEIGHT});
    } else if (kf::Object* content = scrollContent.Get()) {
        content->SetSize({100.0f, lines * LINE_HEIGHT});
    }
    DisplayDecks();
    // The library's rows say how many of their words are due ("12 due") once the server answers.
    APICalls* api = APICalls::item.Get();
    // Only a list whose template is named "DeckRow" sends this request. The callback uses this
    // component, so the routine is started here and goes when the component goes.
    if (rowTemplate && rowTemplate->Name() == "DeckRow" && api && !ResponseDetails::offline)
        StartRoutine(api->GetReviewCounts([this](const ReviewCounts& counts) { ShowDue(counts); }));
}

void DeckScroll::ShowDue(const ReviewCounts& counts) {
    kf::Object* content = scrollContent.Get();
    if (!content) return;
    for (kf::Object* row : content->Children()) {
        const Deck* record = row->GetComponent<Deck>();
        kf::Object* due = row->FindChild("Due");
        auto* label = due ? due->GetComponent<kf::Label>() : nullptr;
        // Rows are matched by the id in their Deck record, not by position, so the order of the
        // server's counts does not matter.
        if (!record || !label) continue;
        auto deck = std::find_if(counts.decks.begin(), counts.decks.end(),
                                 [&](const DeckReviewCounts& d) { return d.id == record->deckId; });
        // A deck that the answer leaves out is treated like one with a count of 0: its label is
        // emptied, which also clears any text from the template.
        label->SetText(deck == counts.decks.end() || deck->due == 0 ? ""
                                                                    : std::to_string(deck->due) + " due");
    }
}

void DeckScroll::LoadSprites() {
    MUSIC = "Sprites/_TypeIcons/music";
    BOOKS = "Sprites/_TypeIcons/book";
    VIDEO = "Sprites/_TypeIcons/video";
}

std::vector<DeckDetail> DeckScroll::GetDeckDetails() {
    // Text that does not parse becomes an empty list, so Start shows emptyText for it just as for
    // a list without decks.
    return JsonHelper::FromJson<DeckDetail>(ResponseDetails::decksJSON).value_or(std::vector<DeckDetail>{});
}

void DeckScroll::DisplayDecks() {
    kf::Object* content = scrollContent.Get();
    if (!content) {
        kf::Log::Error("Deck list without its \"Content\"");
        return;
    }
    kf::Engine& engine = Obj().GetEngine();
    float y = FIRST_Y;
    for (std::size_t i = 0; i < decksList.size(); ++i) {
        const DeckDetail& detail = decksList[i];
        kf::Object& row = engine.Instantiate(rowTemplate, content);
        // The cover's image runs its own download, so a row that goes takes its download along.
        if (kf::Object* cover = row_parts::Marked<DeckCover>(row)) {
            if (auto* image = cover->GetComponent<kf::Image>())
                image->StartRoutine(CoverDownload::Fetch(image, detail.cover_url));
        }
        SetDeckDetails(row, detail);
        // Even indexes go left and odd ones right, and y drops only after a right row: rows 0 and
        // 1 stand at -147, rows 2 and 3 at -475.
        const bool left = i % 2 == 0;
        row.SetLocalPosition({left ? LEFT_X : RIGHT_X, y, 0.0f});
        if (!left) y -= LINE_HEIGHT;
    }
}

void DeckScroll::SetSharedDetails(kf::Object& row, const DeckDetail& detail) {
    row_parts::ShowPlain(row_parts::LabelIn<DeckTitle>(row), detail.name);
    row_parts::ShowPlain(row_parts::LabelIn<DeckAuthor>(row), detail.author);
    if (kf::Image* icon = row_parts::ImageIn<DeckType>(row)) {
        std::string sprite = TypeIcon(detail.type, detail.id);
        // No icon: nothing shows, rather than the bare rectangle of an image without a picture.
        if (sprite.empty()) icon->color.a = 0.0f;
        // The move may leave sprite empty, so the test for a missing icon has to come before it.
        icon->SetSprite(std::move(sprite));
    }
    if (kf::Object* count = row_parts::Marked<DeckWordCount>(row)) {
        if (auto* label = count->GetComponent<kf::Label>())
            label->SetText("<b>" + std::to_string(detail.count) + "</b> words");
    }
}

void DeckScroll::SetDeckDetails(kf::Object& row, const DeckDetail& detail) {
    SetSharedDetails(row, detail);
    // Only a Deck is filled here; a list whose rows carry another record has to override this
    // method.
    if (auto* record = row.GetComponent<Deck>()) record->Fill(detail);
}

// The match is exact, case included: "Basics" shares the book icon, while "music" would be logged
// and get no icon.
std::string DeckScroll::TypeIcon(const std::string& type, int deckID) const {
    if (type == "Music") return MUSIC;
    if (type == "Books" || type == "Basics") return BOOKS;
    if (type == "Video") return VIDEO;
    kf::Log::Error("TypeError for Deck ID: " + std::to_string(deckID));
    return {};
}

void DeckScroll::Describe(kf::JsonWriter& out) const {
    out.Set("decksList", static_cast<int>(decksList.size()));
    out.Set("MUSIC", MUSIC);
    out.Set("BOOKS", BOOKS);
    out.Set("VIDEO", VIDEO);
}
