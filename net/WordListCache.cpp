/*
 * Keeps recent word lists in one JSON file and hands them back by key. No copy is held between
 * calls: each lookup reads and checks the file again through Load, while Remember reads it, puts
 * the new list in front and has Store write it whole. The key is built from the player's
 * selection, so a list is found again only under the key it was remembered with.
 */
#include "net/WordListCache.h"

#include <algorithm>

#include "platform/core/JsonFile.h"
#include "platform/core/Value.h"
#include "state/ResponseDetails.h"

// The file: {"lists":[{"key":"group/12","body":"<the answer's text>","title":"JLPT N5"}, ...]},
// newest first; "title" may be missing.

WordListCache::WordListCache(const std::filesystem::path& dataDir)
    : file(dataDir.empty() ? std::filesystem::path() : dataDir / FILE_NAME) {}

std::string WordListCache::KeyFor(bool groupSelected, bool randomPlay, int groupId, int subdeckId) {
    // The order of the tests is the rule: with a group selected and random play on, group 12 gives
    // "group/12" and the subdeck id is ignored.
    if (groupSelected) return "group/" + std::to_string(groupId);
    if (randomPlay) return "random";
    return "subdeck/" + std::to_string(subdeckId);
}

std::string WordListCache::SelectedKey() {
    return KeyFor(ResponseDetails::groupSelected, ResponseDetails::randomPlay,
                  ResponseDetails::selectedGroupID, ResponseDetails::selectedSubdeckID);
}

std::string WordListCache::SelectedTitle() {
    // Tests in the same order as KeyFor, so the title names the list that the key stands for.
    if (!ResponseDetails::groupSelected && ResponseDetails::randomPlay) return "Random words";
    return ResponseDetails::selectedDeckName;
}

std::vector<WordListCache::Entry> WordListCache::Load() const {
    std::vector<Entry> entries;
    if (file.empty()) return entries;
    // A damaged file is rewritten whole by the next list that comes.
    const kf::JsonFile::Contents stored =
        kf::JsonFile::Read(file, MAX_FILE_BYTES, kf::JsonFile::IfDamaged::Leave, "Cached word lists");
    if (const kf::Value* lists = stored.value.Find("lists")) {
        for (const kf::Value& list : lists->Items()) {
            const kf::Value* key = list.Find("key");
            const kf::Value* body = list.Find("body");
            if (!key || !key->IsString() || !body || !body->IsString()) continue;
            // Never one the cache would have kept (the file was edited by hand).
            if (body->AsString().size() > MAX_LIST_BYTES) continue;
            // Counted after the checks above, so skipped entries take no place among the ten.
            if (entries.size() == MAX_LISTS) break;
            const kf::Value* title = list.Find("title");
            entries.push_back(
                {key->AsString(), body->AsString(), title && title->IsString() ? title->AsString() : ""});
        }
    }
    return entries;
}

void WordListCache::Store(std::vector<Entry> entries) const {
    std::string text;
    // Ten lists of 256 KiB would be 2.5 MiB, over the 1 MiB the file may have, so the last entry,
    // the oldest, is dropped and the text built again until it fits. Running out of entries ends
    // the loop whatever the size.
    for (;;) {
        kf::Value lists = kf::Value::MakeArray();
        for (const Entry& e : entries) {
            kf::Value list = kf::Value::MakeObject();
            list.Set("key", e.key);
            list.Set("body", e.body);
            if (!e.title.empty()) list.Set("title", e.title);
            lists.Push(std::move(list));
        }
        kf::Value stored = kf::Value::MakeObject();
        stored.Set("lists", std::move(lists));
        text = stored.Dump();
        if (text.size() <= MAX_FILE_BYTES || entries.empty()) break;
        entries.pop_back();
    }
    kf::JsonFile::WriteText(file, text, "Cached word lists");
}

void WordListCache::Remember(const std::string& key, const std::string& body,
                             const std::string& title) const {
    if (file.empty() || body.size() > MAX_LIST_BYTES) return;
    std::vector<Entry> entries = Load();
    // The same game played again: the file already says this, so it is not written again.
    if (!entries.empty() && entries.front().key == key && entries.front().body == body &&
        entries.front().title == title)
        return;
    // Removed before the insert, so the key is there once and its new answer takes the front.
    std::erase_if(entries, [&key](const Entry& e) { return e.key == key; });
    entries.insert(entries.begin(), {key, body, title});
    if (entries.size() > MAX_LISTS) entries.resize(MAX_LISTS);
    Store(std::move(entries));
}

std::optional<std::string> WordListCache::Find(const std::string& key) const {
    // Load returns a fresh copy, so the body can be moved out of it.
    for (Entry& e : Load())
        if (e.key == key) return std::move(e.body);
    return std::nullopt;
}

std::vector<std::string> WordListCache::Keys() const {
    std::vector<std::string> keys;
    for (const Entry& e : Load())
        keys.push_back(e.key);
    return keys;
}
