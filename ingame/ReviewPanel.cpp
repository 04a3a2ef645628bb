/*
 * Lists the words of a game in two scrolling columns of rows, missed and spelled, taken from the
 * word bank. Start binds the buttons and fills the rows; Update fills them again when the number
 * of known review dates changes, since those arrive from the server later. Practise packs the
 * missed records into the same JSON shape as a server answer and hands it to the next game screen,
 * while Close either leaves for the library or removes the panel.
 */
#include "ingame/ReviewPanel.h"

#include "audio/SFXManager.h"
#include "ingame/Romaji.h"
#include "ingame/WordSpawner.h"
#include "menus/PopupParts.h"
#include "navigation/LevelManager.h"
#include "navigation/Screens.h"
#include "net/ReviewRequests.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/core/ui/Button.h"
#include "platform/core/ui/ScrollArea.h"
#include "playfield/WordAPI.h"

namespace {

kf::Value Kanas(const std::vector<WordRecord>& words) {
    kf::Value list = kf::Value::MakeArray();
    for (const WordRecord& w : words)
        list.Push(w.kana);
    return list;
}

}  // namespace

void ReviewPanel::Configure(const kf::ComponentSettings& s) {
    entryTemplate = s.Template("entryTemplate");
    leaving = s.Bool("leaving", leaving);
}

void ReviewPanel::Start() {
    popup_parts::Bind(Obj(), "Practise Button", *this, &ReviewPanel::Practise);
    popup_parts::Bind(Obj(), "Close Button", *this, &ReviewPanel::Close);
    // Filled at once, without waiting for the review dates; the rows show an empty "Due" until
    // then.
    Fill();
}

void ReviewPanel::Update() {
    // Only the number of dates is compared, which keeps this check cheap enough for every update.
    if (ReviewRequests::nextDue.size() != duesShown) Fill();
}

void ReviewPanel::Fill() {
    // Recorded before the rows are built, so the next update does not fill them again without
    // cause.
    duesShown = ReviewRequests::nextDue.size();
    WordSpawner* bank = WordSpawner::item.Get();
    // Copies are kept in the members, so Practise and Describe work with the same words the rows
    // show. Without a bank both lists are empty.
    missed = bank ? bank->MissedWords() : std::vector<WordRecord>{};
    spelled = bank ? bank->SpelledWords() : std::vector<WordRecord>{};
    FillList("MissedContent", "Missed Title", "Missed", missed);
    FillList("SpelledContent", "Spelled Title", "Spelled", spelled);
    // Nothing missed, nothing to practise.
    if (kf::Button* practise = popup_parts::ButtonOf(Obj(), "Practise Button"))
        practise->Obj().SetActive(!missed.empty());
    popup_parts::SetText(Obj(), "Close Button", leaving ? "Library" : "Back");
}

void ReviewPanel::FillList(const char* contentName, const char* countName, const char* heading,
                           const std::vector<WordRecord>& words) {
    // The heading is set before the content is looked up, so the count shows even where the list
    // element is absent: three words give "Missed (3)".
    popup_parts::SetText(Obj(), countName, std::string(heading) + " (" + std::to_string(words.size()) + ")");
    kf::Object* content = popup_parts::Find(Obj(), contentName);
    if (!content) return;
    // Rows of an earlier fill go first, otherwise a refill would show each word twice.
    for (kf::Object* row : content->Children())
        kf::Destroy(row);
    // The height follows the word count, so three words need 3 × 124 = 372; the width is left as
    // it is. A scroll area on the parent is told the size itself, and without one the content is
    // resized directly.
    kf::Vec2 size{content->Size().x, ROW_HEIGHT * static_cast<float>(words.size())};
    if (auto* scroll = content->Parent() ? content->Parent()->GetComponent<kf::ScrollArea>() : nullptr)
        scroll->SetContentSize(size);
    else
        content->SetSize(size);
    // Each row's tap holds its own copy of the kana, because the next fill replaces the lists the
    // words come from.
    for (std::size_t i = 0; i < words.size(); ++i) {
        kf::Object& row = Obj().GetEngine().Instantiate(entryTemplate, content);
        popup_parts::SetText(row, "Kana", words[i].kana);
        popup_parts::SetText(row, "Kanji", words[i].kanji);
        popup_parts::SetText(row, "Meaning", words[i].meaning);
        popup_parts::SetText(row, "Romaji", Romaji::Of(words[i].kana));
        // A tap on the row says its kana, when the player has speech on.
        if (auto* button = row.GetComponent<kf::Button>())
            button->AddListener(*this, [kana = words[i].kana] { SFXManager::SayWord(kana); });
        // Dates are looked up by word id; a word the server has given no date for gets an empty
        // text.
        auto due = ReviewRequests::nextDue.find(words[i].id);
        popup_parts::SetText(row, "Due",
                             due == ReviewRequests::nextDue.end() ? "" : "Next review: " + due->second);
        // Places a row by its middle, downwards from the top: row 0 at -62, row 1 at -186.
        row.SetLocalPosition({size.x * 0.5f, -ROW_HEIGHT * (static_cast<float>(i) + 0.5f), 0.0f});
    }
}

// The auth part imitates a successful answer, so the text can take the path of a real one. An
// empty list still gives a valid body with an empty data array.
std::string ReviewPanel::WordsBody(const std::vector<WordRecord>& words) {
    kf::Value auth = kf::Value::MakeObject();
    auth.Set("success", true);
    auth.Set("status", 200);
    kf::Value data = kf::Value::MakeArray();
    for (const WordRecord& w : words) {
        kf::Value item = kf::Value::MakeObject();
        item.Set("id", w.id);
        item.Set("meaning", w.meaning);
        item.Set("kana", w.kana);
        item.Set("kanji", w.kanji);
        data.Push(std::move(item));
    }
    kf::Value body = kf::Value::MakeObject();
    body.Set("auth", std::move(auth));
    body.Set("data", std::move(data));
    return body.Dump();
}

// The body is handed over through a static member because this panel does not outlive the change
// of screen.
void ReviewPanel::StartPractice(std::string body) {
    // The new game screen starts it as soon as it is up (the load may wait for the frame's end).
    WordAPI::practiceWordsJSON = std::move(body);
    LevelManager::LoadLevel(Screens::GAME);
}

void ReviewPanel::Practise() {
    // Guards against a call with nothing missed, which would start a game without words.
    if (missed.empty()) return;
    SFXManager::PlayClick();
    StartPractice(WordsBody(missed));
}

// On the way out of a study game the panel is not destroyed here; the change to the library takes
// it away with the screen.
void ReviewPanel::Close() {
    if (leaving) {
        // The library action plays its own click and restores the menu music.
        if (LevelManager* levels = LevelManager::levelManager.Get()) levels->LoadLibrary();
        return;
    }
    SFXManager::PlayClick();
    kf::Destroy(&Obj());
}

void ReviewPanel::Describe(kf::JsonWriter& out) const {
    out.Set("leaving", leaving);
    out.Set("missed", Kanas(missed));
    out.Set("spelled", Kanas(spelled));
}
