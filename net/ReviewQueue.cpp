/*
 * Keeps waiting reports in one JSON file and holds no list in memory: a change reads them with
 * Reports(), edits the list and writes it back whole through Store(). The list runs oldest first,
 * so Add() and Store() meet their limits, a count and a file size, by dropping from the front. An
 * empty data folder leaves the path empty, and then reads give nothing and changes do nothing.
 */
#include "net/ReviewQueue.h"

#include <algorithm>

#include "platform/core/JsonFile.h"
#include "platform/core/Value.h"

// The file, oldest first: {"reports":[{"id":"…","email":"aki@example.com","body":"{…}"}]}

ReviewQueue::ReviewQueue(const std::filesystem::path& dataDir)
    : file(dataDir.empty() ? std::filesystem::path() : dataDir / FILE_NAME) {}

std::vector<QueuedReport> ReviewQueue::Reports() const {
    std::vector<QueuedReport> reports;
    if (file.empty()) return reports;
    const kf::JsonFile::Contents read =
        kf::JsonFile::Read(file, MAX_FILE_BYTES, kf::JsonFile::IfDamaged::Leave, "Queued word reports");
    if (read.state != kf::JsonFile::State::Read) return reports;
    if (const kf::Value* list = read.value.Find("reports")) {
        for (const kf::Value& r : list->Items()) {
            const kf::Value* id = r.Find("id");
            const kf::Value* email = r.Find("email");
            const kf::Value* body = r.Find("body");
            // A malformed entry is skipped alone and takes up none of the places; it is gone from
            // the file at the next Store().
            if (!id || !id->IsString() || !email || !email->IsString() || !body || !body->IsString())
                continue;
            if (reports.size() == MAX_REPORTS) break;
            reports.push_back({id->AsString(), email->AsString(), body->AsString()});
        }
    }
    return reports;
}

void ReviewQueue::Store(const std::vector<QueuedReport>& reports) const {
    if (reports.empty()) {
        kf::JsonFile::Remove(file);
        return;
    }
    // The oldest go until the file fits what Reports() reads.
    std::vector<QueuedReport> kept = reports;
    // The size is known only from the finished text, so each round builds it anew. Three reports
    // of 200,000 bytes pass the limit of 524,288; the first goes and the other two are written.
    while (!kept.empty()) {
        kf::Value list = kf::Value::MakeArray();
        for (const QueuedReport& r : kept) {
            kf::Value item = kf::Value::MakeObject();
            item.Set("id", r.id);
            item.Set("email", r.email);
            item.Set("body", r.body);
            list.Push(std::move(item));
        }
        kf::Value top = kf::Value::MakeObject();
        top.Set("reports", std::move(list));
        const std::string text = top.Dump();
        if (text.size() <= MAX_FILE_BYTES) {
            kf::JsonFile::WriteText(file, text, "Queued word reports");
            return;
        }
        kept.erase(kept.begin());
    }
    // Reached when even the newest report alone is over the limit.
    kf::JsonFile::Remove(file);
}

void ReviewQueue::Add(const QueuedReport& report) const {
    if (file.empty()) return;
    std::vector<QueuedReport> reports = Reports();
    // A report added again under its id moves to the end, as the newest.
    std::erase_if(reports, [&](const QueuedReport& r) { return r.id == report.id; });
    reports.push_back(report);
    while (reports.size() > MAX_REPORTS)
        reports.erase(reports.begin());
    Store(reports);
}

void ReviewQueue::Answered(const std::string& id) const {
    if (file.empty()) return;
    std::vector<QueuedReport> reports = Reports();
    const auto before = reports.size();
    std::erase_if(reports, [&](const QueuedReport& r) { return r.id == id; });
    if (reports.size() != before) Store(reports);
}
