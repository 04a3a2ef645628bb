/*
 * Builds the requests of the spaced review and the body of a report; nothing is sent from here.
 * Each request passes through WithLogin(), which reads the login token and the zone at the moment
 * of building, so build it while the login it is meant for is the stored one. ReportBody() takes
 * id, date and offset from its caller, so a body stored and sent later still carries the day it
 * was made for.
 */
#include "net/ReviewRequests.h"

#include <random>

#include "platform/core/System.h"
#include "platform/core/Value.h"
#include "state/PlayerPrefsManager.h"

namespace {

kf::HttpRequest WithLogin(kf::HttpRequest request) {
    request.headers.push_back({"Authorization", PlayerPrefsManager::GetAuthToken()});
    request.headers.push_back({"UTC-Offset", std::to_string(kf::System::UtcOffsetMinutes())});
    request.chunkedTransfer = false;
    return request;
}

}  // namespace

std::string ReviewRequests::NewReportId() {
    // Not the game's own random source: drawing from it would change the game that follows.
    std::random_device device;
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string id;
    // Each draw gives one of sixteen digits, 4 bits, so the id holds 32 x 4 = 128 bits.
    for (int i = 0; i < 32; ++i)
        id += DIGITS[device() % 16];
    return id;
}

std::string ReviewRequests::ReportBody(const WordTally& tally, const std::string& reportId,
                                       const std::string& date, int utcOffset) {
    kf::Value words = kf::Value::MakeArray();
    for (const WordTally::Entry& e : tally.entries) {
        kf::Value word = kf::Value::MakeObject();
        word.Set("id", e.id);
        word.Set("shown", e.shown);
        word.Set("spelled", e.spelled);
        word.Set("missed", e.missed);
        word.Set("wrong_tries", e.wrongTries);
        // A word without a spelling time has no such field, which keeps it apart from a time of 0.
        if (e.spellMs) word.Set("spell_ms", static_cast<long long>(*e.spellMs));
        words.Push(std::move(word));
    }
    kf::Value body = kf::Value::MakeObject();
    body.Set("report", reportId);
    body.Set("date", date);
    body.Set("utc_offset", utcOffset);
    body.Set("words", std::move(words));
    return body.Dump();
}

kf::HttpRequest ReviewRequests::Report(const std::string& domain, std::string body) {
    return WithLogin(kf::HttpRequest::PostRaw(domain + "/game/reviews", std::move(body), "application/json"));
}

kf::HttpRequest ReviewRequests::Counts(const std::string& domain) {
    return WithLogin(kf::HttpRequest::Get(domain + "/game/reviews.json"));
}

kf::HttpRequest ReviewRequests::DueWords(const std::string& domain) {
    return WithLogin(
        kf::HttpRequest::Get(domain + "/game/reviews/due.json?limit=" + std::to_string(DUE_WORDS)));
}
