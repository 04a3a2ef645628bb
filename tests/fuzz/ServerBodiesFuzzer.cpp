// The server's readers of what a game sends in a body: URL-encoded forms (account creation, reset,
// score), the same without a Content-Type, multipart forms, and the login's JSON. The first byte
// picks the kind; for a multipart form the input's first line is the boundary. Any body gives
// fields or none; a field is never longer than the body it came from (decoding only shortens),
// a multipart field is a piece of the body, and an address read from any of them has one normal form.
// A first byte 'R' reads a game's report of its words: one entry per word, within the bounds, and
// its day written back as the same date.

#include <cstdint>
#include <string>

#include <set>

#include "server/EmailAddress.h"
#include "server/LocalDay.h"
#include "server/RequestBodies.h"
#include "server/ReviewReport.h"
#include "tests/fuzz/FuzzSupport.h"

using kanafall::server::EmailAddress;
using kanafall::server::HttpRequest;
using kanafall::server::RequestBodies;

namespace {

void CheckAddress(const std::string& text) {
    const std::string once = EmailAddress::Normalise(text);
    FUZZ_CHECK(EmailAddress::Normalise(once) == once);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input = kf::fuzz::Bytes(data + 1, size - 1);
    if (data[0] == 'R') {
        const auto report = kanafall::server::ReviewReport::Read(input);
        if (!report) return 0;
        using kanafall::server::ReviewReport;
        FUZZ_CHECK(!report->report.empty() && report->report.size() <= ReviewReport::MAX_REPORT_ID_BYTES);
        FUZZ_CHECK(report->words.size() <= ReviewReport::MAX_WORDS);
        std::set<int64_t> ids;
        for (const auto& w : report->words) {
            FUZZ_CHECK(ids.insert(w.wordId).second);
            FUZZ_CHECK(w.wordId >= 0 && w.outcome.spelled >= 0 && w.outcome.missed >= 0 &&
                       w.outcome.wrongTries >= 0);
            FUZZ_CHECK(!w.outcome.spellMs || *w.outcome.spellMs <= ReviewReport::MAX_SPELL_MS);
        }
        FUZZ_CHECK(kanafall::server::LocalDay::ParseDate(ReviewReport::FormatDay(report->day)) ==
                   report->day);
        return 0;
    }
    const int kind = data[0] % 4;
    if (kind == 3) {
        const auto login = RequestBodies::ReadLogin(input);
        if (!login) return 0;
        // JSON escapes are never shorter than what they stand for.
        FUZZ_CHECK(login->email.size() + login->password.size() <= input.size());
        CheckAddress(login->email);
        return 0;
    }
    HttpRequest req;
    req.method = "POST";
    req.path = "/game/new_account";
    if (kind == 0) {
        req.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
        req.body = std::string(input);
    } else if (kind == 1) {
        req.body = std::string(input);
    } else {
        const std::size_t line = input.find('\n');
        const std::string_view boundary = input.substr(0, line);
        req.headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + std::string(boundary));
        req.body = line == std::string_view::npos ? "" : std::string(input.substr(line + 1));
    }
    for (const char* name : {"email", "password", "score"}) {
        const std::string value = RequestBodies::FormField(req, name);
        FUZZ_CHECK(value.size() <= req.body.size());
        if (kind == 2) FUZZ_CHECK(req.body.find(value) != std::string::npos);
        CheckAddress(value);
    }
    return 0;
}
