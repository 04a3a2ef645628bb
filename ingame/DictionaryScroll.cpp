/*
 * Fills the dictionary list from the word bank. DisplayWords finds the content object, removes the
 * old rows, has Alphabetize order a copy of the bank's words, then sizes the content and creates
 * one row per word from the template. SetEntryDetails writes the texts of a row and ties its
 * button to speech. The sorted copy stays in alphabetizedList, which Describe reports.
 */
#include "ingame/DictionaryScroll.h"

#include <algorithm>

#include "audio/SFXManager.h"
#include "ingame/WordSpawner.h"
#include "platform/core/Collator.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/core/ui/Button.h"
#include "platform/core/ui/Label.h"
#include "platform/core/ui/ScrollArea.h"

kf::CurrentInstance<DictionaryScroll> DictionaryScroll::dictionary;

namespace {

constexpr const char* CONTENT_NAME = "DictionaryContent";

// The search resumes where the text was cut, as the rest has moved up to that place. The removed
// text must not be empty, or the loop would never end.
void RemoveAll(std::string& text, std::string_view what) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
}

// A missing element or label is passed over, so a template may lack one.
void ShowIn(kf::Object* element, const std::string& text) {
    if (!element) return;
    if (auto* label = element->GetComponentInChildren<kf::Label>(true)) label->SetText(text);
}

}  // namespace

void DictionaryScroll::Configure(const kf::ComponentSettings& s) {
    entryTemplate = s.Template("entryTemplate");
}

void DictionaryScroll::Created() {
    dictionary = this;
}

// Works on a copy, so the row still shows the full meaning. Matches are cut wherever they stand,
// not just at the front: "go to bed" sorts as "go bed".
std::string DictionaryScroll::SortKey(const std::string& meaning) {
    std::string key = meaning;
    // In this order, so "to be happy" sorts as "happy", not "be happy".
    for (std::string_view removal : {"(", "[", "to be ", "to "})
        RemoveAll(key, removal);
    return key;
}

std::vector<WordRecord> DictionaryScroll::Alphabetize(std::vector<WordRecord> words,
                                                      const kf::Collator& order) {
    std::vector<std::pair<std::string, WordRecord>> keyed;
    keyed.reserve(words.size());
    // Each key is worked out once, before its record is moved, rather than at every comparison.
    for (WordRecord& w : words)
        keyed.emplace_back(SortKey(w.meaning), std::move(w));
    // Stable, so words with equal keys, such as "happy" and "to be happy", keep the order of the
    // bank.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&order](const auto& a, const auto& b) { return order.Less(a.first, b.first); });
    std::vector<WordRecord> out;
    out.reserve(keyed.size());
    for (auto& [key, word] : keyed)
        out.push_back(std::move(word));
    return out;
}

void DictionaryScroll::DisplayWords() {
    scrollContent = Obj().FindChild(CONTENT_NAME);
    kf::Object* content = scrollContent.Get();
    if (!content) return;
    // A list opened again starts afresh.
    for (kf::Object* row : content->Children())
        kf::Destroy(row);
    WordSpawner* bank = WordSpawner::item.Get();
    // Without a bank the list is empty, which leaves a content height of 0 and no rows.
    alphabetizedList =
        Alphabetize(bank ? bank->wordsList : std::vector<WordRecord>{}, kf::Engine::Current().GetCollator());

    kf::Vec2 size{CONTENT_WIDTH, ROW_HEIGHT * static_cast<float>(alphabetizedList.size())};
    // A scroll area, where there is one, is told the size itself; otherwise the content object is
    // sized directly.
    if (auto* scroll = Obj().GetComponent<kf::ScrollArea>())
        scroll->SetContentSize(size);
    else
        content->SetSize(size);
    for (std::size_t i = 0; i < alphabetizedList.size(); ++i) {
        kf::Object& row = Obj().GetEngine().Instantiate(entryTemplate, content);
        SetEntryDetails(row, alphabetizedList[i]);
        // Rows run downwards from FIRST_ROW_Y: the row at index 3 lies three row heights below the
        // first.
        row.SetLocalPosition({ROW_X, FIRST_ROW_Y - ROW_HEIGHT * static_cast<float>(i), 0.0f});
    }
}

void DictionaryScroll::SetEntryDetails(kf::Object& entry, const WordRecord& word) {
    ShowIn(entry.FindChild("Meaning"), word.meaning);
    ShowIn(entry.FindChild("Kana"), word.kana);
    // A tap on the row says its kana, when the player has speech on.
    if (auto* button = entry.GetComponent<kf::Button>()) {
        // Old listeners go first, so a tap speaks only this word. The listener holds its own copy
        // of the kana and does not depend on the list, which the next DisplayWords replaces.
        button->RemoveAllListeners();
        button->AddListener(*this, [kana = word.kana] { SFXManager::SayWord(kana); });
    }
}

void DictionaryScroll::Describe(kf::JsonWriter& out) const {
    kf::Value list = kf::Value::MakeArray();
    for (const WordRecord& w : alphabetizedList)
        list.Push(w.meaning);
    out.Set("alphabetizedList", list);
    const kf::Object* content = scrollContent.Get();
    out.Set("scrollContent", content ? kf::Value(content->Name()) : kf::Value());
}
