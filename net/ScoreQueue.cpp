/*
 * Keeps the queue entirely in its file, with nothing held in memory between calls. Add and
 * Answered read the file through Saves, change the resulting vector and hand it to Store, which
 * writes it back. Both return early when there is no data folder, and Store relies on that because
 * it does not check the path itself.
 */
#include "net/ScoreQueue.h"

#include <algorithm>
#include <limits>

#include "platform/core/Log.h"
#include "platform/core/PrivateFile.h"
#include "platform/core/Value.h"

// The file: {"saves":[{"group":12,"score":340,"email":"aki@example.com"}, ...]}, oldest first.

namespace {

// The score plays no part, so two scores of one player for one group meet in one entry.
bool SamePlace(const QueuedScore& a, const QueuedScore& b) {
    return a.groupId == b.groupId && a.email == b.email;
}

// Accepts the null of a missing field, and refuses numbers outside int so that the casts in Saves
// cannot change a value.
bool IsInt(const kf::Value* v) {
    return v && v->IsInt() && v->AsInt() >= std::numeric_limits<int>::min() &&
           v->AsInt() <= std::numeric_limits<int>::max();
}

}  // namespace

ScoreQueue::ScoreQueue(const std::filesystem::path& dataDir)
    : file(dataDir.empty() ? std::filesystem::path() : dataDir / FILE_NAME) {}

std::vector<QueuedScore> ScoreQueue::Saves() const {
    std::vector<QueuedScore> saves;
    if (file.empty()) return saves;
    auto text = kf::PrivateFile::Read(file, MAX_FILE_BYTES);
    if (!text) return saves;
    auto stored = kf::Value::Parse(*text);
    if (!stored) {
        kf::Log::Error("Queued score saves unreadable, not sent: " + file.string());
        return saves;
    }
    if (const kf::Value* list = stored->Find("saves")) {
        for (const kf::Value& s : list->Items()) {
            const kf::Value* group = s.Find("group");
            const kf::Value* score = s.Find("score");
            const kf::Value* email = s.Find("email");
            // A malformed record is passed over on its own; the ones after it are still read.
            if (!IsInt(group) || !IsInt(score) || !email || !email->IsString()) continue;
            if (saves.size() == MAX_SAVES) break;
            saves.push_back(
                {static_cast<int>(group->AsInt()), static_cast<int>(score->AsInt()), email->AsString()});
        }
    }
    return saves;
}

void ScoreQueue::Store(const std::vector<QueuedScore>& saves) const {
    if (saves.empty()) {
        kf::PrivateFile::Remove(file);
        return;
    }
    // The oldest go until the file fits what Saves() reads.
    for (std::size_t first = 0; first < saves.size(); ++first) {
        // With three saves the tries hold saves 0 to 2, then 1 to 2, then 2 alone. The size is
        // checked on the dumped text, since keys and escapes count too.
        kf::Value list = kf::Value::MakeArray();
        for (std::size_t i = first; i < saves.size(); ++i) {
            kf::Value save = kf::Value::MakeObject();
            save.Set("group", saves[i].groupId);
            save.Set("score", saves[i].score);
            save.Set("email", saves[i].email);
            list.Push(std::move(save));
        }
        kf::Value stored = kf::Value::MakeObject();
        stored.Set("saves", std::move(list));
        const std::string text = stored.Dump();
        if (text.size() <= MAX_FILE_BYTES) {
            kf::PrivateFile::Write(file, text, "Queued score saves");
            return;
        }
    }
    // Reached when even the newest save alone is too long; the file is then left as it was.
    kf::Log::Error("Queued score saves too long to keep: " + file.string());
}

void ScoreQueue::Add(const QueuedScore& save) const {
    if (file.empty()) return;
    std::vector<QueuedScore> saves = Saves();
    auto waiting = std::find_if(saves.begin(), saves.end(),
                                [&save](const QueuedScore& s) { return SamePlace(s, save); });
    if (waiting != saves.end()) {
        // With 340 waiting, a new 340 or 300 writes nothing, while 400 replaces the number.
        if (waiting->score >= save.score) return;
        waiting->score = save.score;
    } else {
        saves.push_back(save);
        if (saves.size() > MAX_SAVES) saves.erase(saves.begin(), saves.end() - MAX_SAVES);
    }
    Store(saves);
}

void ScoreQueue::Answered(const QueuedScore& save) const {
    if (file.empty()) return;
    std::vector<QueuedScore> saves = Saves();
    const auto before = saves.size();
    std::erase_if(saves,
                  [&save](const QueuedScore& s) { return SamePlace(s, save) && s.score <= save.score; });
    // With 400 queued, an answer for 340 removes nothing and the file is not written.
    if (saves.size() != before) Store(saves);
}
