/*
 * Shows the word lists kept on the device as rows of the deck list and plays one on a tap.
 * GetDeckDetails turns each usable list into a DeckDetail and remembers its key; SetDeckDetails
 * puts that key into the row's KeptList, whose Play passes it to LevelManager.
 */
#include "menus/KeptListScroll.h"

#include "navigation/LevelManager.h"
#include "net/JsonHelper.h"
#include "net/WordDetail.h"
#include "net/WordListCache.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/ui/Button.h"

std::vector<DeckDetail> KeptListScroll::GetDeckDetails() {
    std::vector<DeckDetail> rows;
    keys.clear();
    for (const WordListCache::Entry& list : WordListCache(Obj().GetEngine().DataDir()).Lists()) {
        auto words = JsonHelper::FromJson<WordDetail>(list.body);
        if (!words || words->empty()) continue;
        DeckDetail row;
        // An index into keys, not a server id. Skipped lists take no number: if the second of
        // three is unreadable, the third gets id 1, which is where its key is stored.
        row.id = static_cast<int>(keys.size());
        row.count = static_cast<int>(words->size());
        const bool random = list.key == "random";
        row.name = !list.title.empty() ? list.title : random ? "Random words" : "Kept words";
        // rfind with position 0 tests only the start of the key; a key that is neither "random"
        // nor begins with "group/" counts as a subdeck.
        row.author = random ? RANDOM_NOTE : list.key.rfind("group/", 0) == 0 ? GROUP_NOTE : SUBDECK_NOTE;
        // A type TypeIcon knows, so the rows get the book icon and no error is logged.
        row.type = "Books";
        keys.push_back(list.key);
        rows.push_back(std::move(row));
    }
    return rows;
}

void KeptListScroll::SetDeckDetails(kf::Object& row, const DeckDetail& detail) {
    SetSharedDetails(row, detail);
    if (auto* record = row.GetComponent<KeptList>())
        record->key = keys.at(static_cast<std::size_t>(detail.id));
}

void KeptList::Created() {
    if (!kf::BindButton(&Obj(), *this, &KeptList::Play)) kf::Log::Error("Kept list row without a button");
}

void KeptList::Play() {
    if (LevelManager* levels = LevelManager::levelManager.Get()) levels->PlayKeptList(key);
}

void KeptList::Describe(kf::JsonWriter& out) const {
    out.Set("key", key);
}
