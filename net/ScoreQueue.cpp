/*
 * Keeps score saves and played days until they are answered, in one JSON file, with a copy in
 * memory for when the file could not be written. A change to either list takes one path: Load()
 * gives the whole contents, the method edits its list, and Store() writes both lists back. Store()
 * also sets the RunState of the file's path, which all queues on that path share through Memory().
 * While its inMemory flag is set, Load() answers from the copy and leaves the file unread.
 */
#include "net/ScoreQueue.h"

#include <algorithm>
#include <limits>
#include <map>

#include "platform/core/JsonFile.h"
#include "platform/core/Log.h"
#include "platform/core/Value.h"

// The file, oldest first in each list:
// {"saves":[{"group":12,"score":340,"email":"aki@example.com","date":"2027-01-03","utc_offset":540}],
//  "days":[{"date":"2027-01-03","utc_offset":540,"email":"aki@example.com"}]}
// A save without "date" and "utc_offset" is read with an empty date.

namespace {

// The score is left out, so a player has one waiting save for a group and Add() can replace it.
bool SamePlace(const QueuedScore& a, const QueuedScore& b) {
    return a.groupId == b.groupId && a.email == b.email;
}

// The offset is left out: the same date added again from another zone is still one day, and the
// first offset stays.
bool SameDay(const QueuedDay& a, const QueuedDay& b) {
    return a.date == b.date && a.email == b.email;
}

// Takes the null that Find() gives for a missing key, and checks the range before a caller narrows
// the value: 3000000000 is above the int limit of 2147483647, so it is refused and not wrapped.
bool IsInt(const kf::Value* v) {
    return v && v->IsInt() && v->AsInt() >= std::numeric_limits<int>::min() &&
           v->AsInt() <= std::numeric_limits<int>::max();
}

std::string OptionalString(const kf::Value& item, const char* key) {
    const kf::Value* v = item.Find(key);
    return v && v->IsString() ? v->AsString() : std::string();
}

int OptionalInt(const kf::Value& item, const char* key) {
    const kf::Value* v = item.Find(key);
    return IsInt(v) ? static_cast<int>(v->AsInt()) : 0;
}

}  // namespace

ScoreQueue::ScoreQueue(const std::filesystem::path& dataDir)
    : file(dataDir.empty() ? std::filesystem::path() : dataDir / FILE_NAME) {}

ScoreQueue::Contents ScoreQueue::Load() const {
    Contents contents;
    if (file.empty()) return contents;
    auto& memory = Memory();
    // The copy goes before the file, which still holds what was there before the failed write or
    // removal.
    if (auto kept = memory.find(file); kept != memory.end() && kept->second.inMemory)
        return kept->second.contents;
    const kf::JsonFile::Contents read =
        kf::JsonFile::Read(file, MAX_FILE_BYTES, kf::JsonFile::IfDamaged::Leave, "Queued score saves");
    const kf::Value& stored = read.value;
    if (const kf::Value* list = stored.Find("saves")) {
        for (const kf::Value& s : list->Items()) {
            const kf::Value* group = s.Find("group");
            const kf::Value* score = s.Find("score");
            const kf::Value* email = s.Find("email");
            // Skipped before the limit is checked, so a malformed entry does not use up a place.
            if (!IsInt(group) || !IsInt(score) || !email || !email->IsString()) continue;
            if (contents.saves.size() == MAX_SAVES) break;
            contents.saves.push_back({static_cast<int>(group->AsInt()), static_cast<int>(score->AsInt()),
                                      email->AsString(), OptionalString(s, "date"),
                                      OptionalInt(s, "utc_offset")});
        }
    }
    if (const kf::Value* list = stored.Find("days")) {
        for (const kf::Value& d : list->Items()) {
            const kf::Value* date = d.Find("date");
            const kf::Value* email = d.Find("email");
            if (!date || !date->IsString() || !email || !email->IsString()) continue;
            if (contents.days.size() == MAX_DAYS) break;
            contents.days.push_back({date->AsString(), OptionalInt(d, "utc_offset"), email->AsString()});
        }
    }
    return contents;
}

void ScoreQueue::Store(const Contents& contents) const {
    RunState& state = Memory()[file];
    // Once the file holds the contents the copy is emptied, and the next Load() reads the file
    // again. The copy is of the full `contents`, not of `kept`, so a failed write costs no
    // entries.
    const auto keptInMemory = [&](bool inMemory) {
        state.inMemory = inMemory;
        state.contents = inMemory ? contents : Contents{};
    };
    if (contents.saves.empty() && contents.days.empty()) {
        kf::JsonFile::Remove(file);
        // A folder in the file's place holds no saves either.
        std::error_code error;
        // A file still there after Remove() would bring its old entries back at the next Load().
        // Keeping the empty lists in memory hides them until a removal works.
        keptInMemory(std::filesystem::is_regular_file(file, error));
        return;
    }
    // The oldest saves go, then the oldest days, until the file fits what Load() reads.
    Contents kept = contents;
    for (;;) {
        const std::string text = Text(kept);
        if (text.size() <= MAX_FILE_BYTES) {
            keptInMemory(!kf::JsonFile::WriteText(file, text, "Queued score saves"));
            return;
        }
        if (!kept.saves.empty()) {
            kept.saves.erase(kept.saves.begin());
        } else if (!kept.days.empty()) {
            kept.days.erase(kept.days.begin());
        } else {
            break;
        }
    }
    kf::Log::Error("Queued score saves too long to keep: " + file.string());
}

std::string ScoreQueue::Text(const Contents& contents) {
    kf::Value saves = kf::Value::MakeArray();
    for (const QueuedScore& s : contents.saves) {
        kf::Value save = kf::Value::MakeObject();
        save.Set("group", s.groupId);
        save.Set("score", s.score);
        save.Set("email", s.email);
        // An offset means something only beside its date, so an undated save is written without
        // both and reads back with an empty date and offset 0.
        if (!s.date.empty()) {
            save.Set("date", s.date);
            save.Set("utc_offset", s.utcOffset);
        }
        saves.Push(std::move(save));
    }
    kf::Value days = kf::Value::MakeArray();
    for (const QueuedDay& d : contents.days) {
        kf::Value day = kf::Value::MakeObject();
        day.Set("date", d.date);
        day.Set("utc_offset", d.utcOffset);
        day.Set("email", d.email);
        days.Push(std::move(day));
    }
    kf::Value stored = kf::Value::MakeObject();
    stored.Set("saves", std::move(saves));
    stored.Set("days", std::move(days));
    return stored.Dump();
}

// The map lives as long as the program, so its state outlasts the queue objects, which may be made
// anew for each call. A reference to one record stays good while others are added.
std::map<std::filesystem::path, ScoreQueue::RunState>& ScoreQueue::Memory() {
    static std::map<std::filesystem::path, RunState> files;
    return files;
}

void ScoreQueue::Add(const QueuedScore& save) const {
    if (file.empty()) return;
    Contents contents = Load();
    auto& saves = contents.saves;
    auto waiting = std::find_if(saves.begin(), saves.end(),
                                [&save](const QueuedScore& s) { return SamePlace(s, save); });
    if (waiting != saves.end()) {
        // With 340 waiting, a 300 or another 340 changes nothing, and the first date stays. A 400
        // replaces the whole save in its old position, so it keeps its age when the oldest are
        // dropped.
        if (waiting->score >= save.score) {
            // Nothing new to keep, but a queue in memory tries its file again.
            if (!OnDisk()) Store(contents);
            return;
        }
        *waiting = save;
    } else {
        saves.push_back(save);
        if (saves.size() > MAX_SAVES) saves.erase(saves.begin(), saves.end() - MAX_SAVES);
    }
    Store(contents);
}

void ScoreQueue::Answered(const QueuedScore& save) const {
    if (file.empty()) return;
    Contents contents = Load();
    const auto before = contents.saves.size();
    // A better score may have replaced the save while its request was out. If 340 was sent and 400
    // now waits, 400 <= 340 is false and the 400 stays to be sent.
    std::erase_if(contents.saves,
                  [&save](const QueuedScore& s) { return SamePlace(s, save) && s.score <= save.score; });
    if (contents.saves.size() != before || !OnDisk()) Store(contents);
}

std::vector<QueuedScore> ScoreQueue::Saves() const {
    return Load().saves;
}

void ScoreQueue::AddDay(const QueuedDay& day) const {
    if (file.empty()) return;
    Contents contents = Load();
    auto& days = contents.days;
    if (std::none_of(days.begin(), days.end(), [&day](const QueuedDay& d) { return SameDay(d, day); })) {
        days.push_back(day);
        if (days.size() > MAX_DAYS) days.erase(days.begin(), days.end() - MAX_DAYS);
    } else if (OnDisk()) {
        return;
    }
    Store(contents);
}

void ScoreQueue::DayAnswered(const QueuedDay& day) const {
    if (file.empty()) return;
    Contents contents = Load();
    const auto before = contents.days.size();
    std::erase_if(contents.days, [&day](const QueuedDay& d) { return SameDay(d, day); });
    if (contents.days.size() != before || !OnDisk()) Store(contents);
}

std::vector<QueuedDay> ScoreQueue::Days() const {
    return Load().days;
}

bool ScoreQueue::Empty() const {
    const Contents contents = Load();
    return contents.saves.empty() && contents.days.empty();
}

// True means that no copy is held in memory, not that a file exists: it also holds for an empty
// path and for one not stored to in this run.
bool ScoreQueue::OnDisk() const {
    if (file.empty()) return true;
    auto found = Memory().find(file);
    return found == Memory().end() || !found->second.inMemory;
}

// True once for each path in a run. Store() leaves `told` as it is, so a write that works and a
// later one that fails do not bring the message back.
bool ScoreQueue::TellPlayerNotKept() const {
    if (OnDisk()) return false;
    RunState& state = Memory()[file];
    if (state.told) return false;
    state.told = true;
    return true;
}

bool ScoreQueue::RetryWrite() const {
    if (OnDisk()) return true;
    // Here Load() returns the copy in memory, and Store() drops that copy if the write works this
    // time.
    Store(Load());
    return OnDisk();
}

// One token is remembered for each path, and a later one replaces it. A new login with another
// token therefore does not count as ended.
void ScoreQueue::LoginEndedFor(const std::string& token) const {
    if (!file.empty()) Memory()[file].endedToken = token;
}

// Looks the path up without adding a record. An empty token never counts as ended, even where no
// token has been noted.
bool ScoreQueue::HasLoginEnded(const std::string& token) const {
    auto found = Memory().find(file);
    return found != Memory().end() && !token.empty() && found->second.endedToken == token;
}
