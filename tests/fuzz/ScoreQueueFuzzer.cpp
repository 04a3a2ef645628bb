// The queued score saves and days played read back from any file (cut short by a crash, edited
// by hand): the queue gives at most its bounds of each; on the game's real screens, the first
// request the server answers sends the saves and days of the player logged in (the e-mail of the
// file's first save or day), each save a plain number in the address and the form with the date
// it was kept with, each one that was read, none twice, and then stops; once they are answered
// only the other players' are left, in their order. A save added afterwards is kept within the
// file's bounds.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "net/ScoreQueue.h"
#include "platform/core/Engine.h"
#include "platform/core/Http.h"
#include "platform/core/Log.h"
#include "platform/core/Utf8.h"
#include "state/PlayerPrefsManager.h"
#include "tests/fuzz/FuzzServer.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

constexpr const char* DOMAIN = "https://game.test";
constexpr const char* LIBRARY = R"({"auth":{"success":true,"status":200},"data":[]})";
constexpr const char* SAVED = R"({"success":true,"status":200})";

// A form body's fields, the values as sent (escaped); each name once.
std::map<std::string, std::string> Form(const std::string& body) {
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string field = body.substr(start, end - start);
        const std::size_t eq = field.find('=');
        FUZZ_CHECK(eq != std::string::npos);
        FUZZ_CHECK(fields.emplace(field.substr(0, eq), field.substr(eq + 1)).second);
        start = end + 1;
    }
    return fields;
}

// Which of `queued` the request carries, by its place; each place once.
template <class T, class Match>
std::size_t Carried(const std::vector<T>& queued, std::vector<bool>& sent, Match matches) {
    for (std::size_t i = 0; i < queued.size(); ++i) {
        if (sent[i] || !matches(queued[i])) continue;
        sent[i] = true;
        return i;
    }
    FUZZ_CHECK(!"a request that carries none of the player's waiting saves and days");
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kf::fuzz::SetUpGame(DOMAIN);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto folder = kf::fuzz::FreshFolder("score-queue");
    const auto file = folder / ScoreQueue::FILE_NAME;
    kf::fuzz::WriteFile(file, kf::fuzz::Bytes(data, size));

    const ScoreQueue queue(folder);
    const std::vector<QueuedScore> before = queue.Saves();
    const std::vector<QueuedDay> beforeDays = queue.Days();
    FUZZ_CHECK(before.size() <= ScoreQueue::MAX_SAVES);
    FUZZ_CHECK(beforeDays.size() <= ScoreQueue::MAX_DAYS);
    const std::string email = !before.empty()       ? before.front().email
                              : !beforeDays.empty() ? beforeDays.front().email
                                                    : "aki@example.com";
    std::vector<QueuedScore> mine;
    std::vector<QueuedScore> others;
    for (const QueuedScore& s : before)
        (s.email == email ? mine : others).push_back(s);
    std::vector<QueuedDay> myDays;
    std::vector<QueuedDay> otherDays;
    for (const QueuedDay& d : beforeDays)
        (d.email == email ? myDays : otherDays).push_back(d);

    {
        kf::fuzz::FuzzGame game(folder / "settings.json");
        kf::Engine& engine = game.engine;
        kf::fuzz::FuzzServer& server = game.server;
        FUZZ_CHECK(engine.DataDir() == folder);
        PlayerPrefsManager::SetPlayerEmail(email);
        PlayerPrefsManager::SetAuthToken("token");
        FUZZ_CHECK(engine.LoadScreen("3-Main Menu"));
        game.Frames(1);
        // The menu asks for the review counts first; that request finds no server (and a failed
        // connection starts no resend).
        FUZZ_CHECK(server.sent.size() == 1);
        FUZZ_CHECK(server.Waiting().url == std::string(DOMAIN) + "/game/reviews.json");
        server.Answer("");
        game.Frames(1);
        kf::Object* library = engine.Find("LibraryButton", true);
        FUZZ_CHECK(library != nullptr);
        engine.Tap(*library);
        FUZZ_CHECK(server.sent.size() == 2);
        server.Answer(LIBRARY);
        game.Frames(1);

        // Each save and day goes once at most, so the resend ends within as many answers as were
        // read.
        std::vector<bool> sent(mine.size(), false);
        std::vector<bool> sentDays(myDays.size(), false);
        for (std::size_t round = 0; round <= mine.size() + myDays.size() && !server.Idle(); ++round) {
            const kf::HttpRequest& request = server.Waiting();
            FUZZ_CHECK(request.method == "POST");
            const auto form = Form(request.body);
            const auto number = [&form](const char* name) {
                auto field = form.find(name);
                FUZZ_CHECK(field != form.end());
                auto n = kf::fuzz::WholeNumberBetween(field->second, "", "");
                FUZZ_CHECK(n);
                return *n;
            };
            const auto date = [&form]() {
                auto field = form.find("date");
                return field == form.end() ? std::string("<none>") : field->second;
            };
            if (request.url == std::string(DOMAIN) + "/game/played") {
                FUZZ_CHECK(form.size() == 2);
                const int offset = number("utc_offset");
                Carried(myDays, sentDays, [&](const QueuedDay& d) {
                    return d.utcOffset == offset && kf::UrlEscape(d.date) == date();
                });
            } else {
                const auto group = kf::fuzz::WholeNumberBetween(
                    request.url, std::string(DOMAIN) + "/game/groups/", "/update_score");
                FUZZ_CHECK(group);
                const int score = number("score");
                const int offset = number("utc_offset");
                Carried(mine, sent, [&](const QueuedScore& s) {
                    // A save kept without a date goes with the zone of now and no date.
                    return s.groupId == *group && s.score == score &&
                           (s.date.empty() ? date() == "<none>"
                                           : date() == kf::UrlEscape(s.date) && offset == s.utcOffset);
                });
            }
            server.Answer(SAVED);
            game.Frames(1);
        }
        FUZZ_CHECK(server.Idle());
        // A group kept twice goes once: the higher score's answer takes both out.
        FUZZ_CHECK(mine.empty() || std::count(sent.begin(), sent.end(), true) > 0);
        FUZZ_CHECK(myDays.empty() || std::count(sentDays.begin(), sentDays.end(), true) > 0);
    }
    // Rewritten, a file with bytes that are not UTF-8 can grow (each bad byte becomes a
    // replacement character), and then its oldest saves go until it fits.
    const std::vector<QueuedScore> left = queue.Saves();
    if (kf::Utf8::IsValid(kf::fuzz::Bytes(data, size))) {
        FUZZ_CHECK(left == others);
        FUZZ_CHECK(queue.Days() == otherDays);
    } else {
        FUZZ_CHECK(
            left.size() <= others.size() &&
            std::equal(left.begin(), left.end(), others.end() - static_cast<std::ptrdiff_t>(left.size())));
    }

    const QueuedScore added{9, 10, email};
    queue.Add(added);
    const std::vector<QueuedScore> now = queue.Saves();
    FUZZ_CHECK(now.size() <= ScoreQueue::MAX_SAVES);
    FUZZ_CHECK(std::find(now.begin(), now.end(), added) != now.end());
    FUZZ_CHECK(std::filesystem::file_size(file) <= ScoreQueue::MAX_FILE_BYTES);
    kf::Log::TakeErrors();
    return 0;
}
