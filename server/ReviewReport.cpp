/*
 * Turns a JSON report into a ReviewReport, all or nothing: the first bad member ends Read with no
 * result. Read checks nesting before parsing, then the report's own members, then each word, whose
 * numbers go through Count. Repeated words are merged into their first entry, so wordId is unique
 * in the result.
 */
#include "ReviewReport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "LocalDay.h"
#include "RequestBodies.h"

namespace kanafall::server {

namespace {

using nlohmann::json;

// A whole number member from 0 to `most`; `fallback` when absent.
std::optional<int64_t> Count(const json& item, const char* name, int64_t most, int64_t fallback = 0) {
    auto found = item.find(name);
    if (found == item.end()) return fallback;
    // A number written 3.0 is parsed as floating point and refused, even though its value is
    // whole.
    if (!found->is_number_integer()) return std::nullopt;
    int64_t value = found->get<int64_t>();
    // Compared as unsigned, since 18446744073709551615 would read as -1 through get<int64_t>.
    if (found->is_number_unsigned() && found->get<uint64_t>() > static_cast<uint64_t>(most))
        return std::nullopt;
    if (value < 0 || value > most) return std::nullopt;
    return value;
}

bool IsReportId(const std::string& text) {
    if (text.empty() || text.size() > ReviewReport::MAX_REPORT_ID_BYTES) return false;
    for (char ch : text) {
        bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                     ch == '-' || ch == '_';
        if (!plain) return false;
    }
    return true;
}

}  // namespace

std::optional<ReviewReport> ReviewReport::Read(std::string_view body) {
    // A report is three levels deep: a body nested deeper is refused before the parser builds it.
    if (RequestBodies::NestedDeeperThan(body, MAX_NESTING)) return std::nullopt;
    json doc = json::parse(body, nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    ReviewReport report;
    auto id = doc.find("report");
    auto date = doc.find("date");
    auto words = doc.find("words");
    // Each iterator is compared with end() before it is dereferenced, and the string tests keep
    // the get calls below from throwing.
    if (id == doc.end() || !id->is_string() || date == doc.end() || !date->is_string() ||
        words == doc.end() || !words->is_array() || words->size() > MAX_WORDS) {
        return std::nullopt;
    }
    report.report = id->get<std::string>();
    if (!IsReportId(report.report)) return std::nullopt;
    auto day = LocalDay::ParseDate(date->get<std::string>());
    if (!day) return std::nullopt;
    report.day = *day;
    // An absent offset leaves utcOffset empty, but an explicit null is refused, unlike spell_ms
    // below.
    if (auto offset = doc.find("utc_offset"); offset != doc.end()) {
        if (!offset->is_number_integer()) return std::nullopt;
        int64_t minutes = offset->get<int64_t>();
        if (minutes < -LocalDay::MAX_OFFSET_MINUTES || minutes > LocalDay::MAX_OFFSET_MINUTES)
            return std::nullopt;
        report.utcOffset = static_cast<int>(minutes);
    }
    for (const auto& item : *words) {
        if (!item.is_object()) return std::nullopt;
        // Count returns the fallback without a range check, so -1 marks a missing id apart from a
        // real id 0; missing counts read as 0.
        auto wordId = Count(item, "id", INT32_MAX, -1);
        auto spelled = Count(item, "spelled", MAX_COUNT);
        auto missed = Count(item, "missed", MAX_COUNT);
        auto wrong = Count(item, "wrong_tries", MAX_COUNT);
        if (!wordId || *wordId < 0 || !spelled || !missed || !wrong) return std::nullopt;
        std::optional<int64_t> spellMs;
        // Count runs only when a value is present, as its fallback of 0 would otherwise pass for a
        // measured time.
        if (auto ms = item.find("spell_ms"); ms != item.end() && !ms->is_null()) {
            spellMs = Count(item, "spell_ms", MAX_SPELL_MS);
            if (!spellMs) return std::nullopt;
        }
        ReviewSchedule::Outcome outcome{*spelled, *missed, *wrong, spellMs};
        auto same = std::find_if(report.words.begin(), report.words.end(),
                                 [&](const ReviewStore::WordOutcome& w) { return w.wordId == *wordId; });
        if (same == report.words.end()) {
            report.words.push_back({*wordId, outcome});
            continue;
        }
        // MAX_COUNT bounds each entry, not the sum: 500 entries for one word can add up to
        // 50000000.
        same->outcome.spelled += outcome.spelled;
        same->outcome.missed += outcome.missed;
        same->outcome.wrongTries += outcome.wrongTries;
        // The first time given is kept: 900 followed by 700 stays 900, and an empty one takes the
        // later value.
        if (!same->outcome.spellMs) same->outcome.spellMs = outcome.spellMs;
    }
    return report;
}

std::string ReviewReport::FormatDay(int64_t day) {
    // The day number counts from 1970-01-01, so 0 gives that date and 20822 gives "2027-01-04".
    const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{day}}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

}  // namespace kanafall::server
