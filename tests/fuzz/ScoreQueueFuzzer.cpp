// The queued score saves read back from any file (cut short by a crash, edited by hand): the
// queue gives at most its bound of saves; on the game's real screens, the first request the
// server answers sends the saves of the player logged in (the e-mail of the file's first save),
// each a plain number in the address and the form, each one that was read, none twice, and then
// stops; once they are answered only the other players' saves are left, in their order. A save
// added afterwards is kept within the file's bounds.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "net/ScoreQueue.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Utf8.h"
#include "state/PlayerPrefsManager.h"
#include "tests/fuzz/FuzzServer.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

constexpr const char* DOMAIN = "https://game.test";
constexpr const char* LIBRARY = R"({"auth":{"success":true,"status":200},"data":[]})";
constexpr const char* SAVED = R"({"success":true,"status":200})";

// The save a resend carries: POST <domain>/game/groups/<id>/update_score with
// "score=<n>&utc_offset=<n>", every number whole.
QueuedScore SaveIn(const kf::HttpRequest& request, const std::string& email) {
    FUZZ_CHECK(request.method == "POST");
    const auto group =
        kf::fuzz::WholeNumberBetween(request.url, std::string(DOMAIN) + "/game/groups/", "/update_score");
    FUZZ_CHECK(group);
    const std::size_t amp = request.body.find('&');
    FUZZ_CHECK(amp != std::string::npos);
    const auto score =
        kf::fuzz::WholeNumberBetween(std::string_view(request.body).substr(0, amp), "score=", "");
    FUZZ_CHECK(score);
    FUZZ_CHECK(kf::fuzz::WholeNumberBetween(std::string_view(request.body).substr(amp), "&utc_offset=", ""));
    return {*group, *score, email};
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
    FUZZ_CHECK(before.size() <= ScoreQueue::MAX_SAVES);
    const std::string email = before.empty() ? "aki@example.com" : before.front().email;
    std::vector<QueuedScore> mine;
    std::vector<QueuedScore> others;
    for (const QueuedScore& s : before)
        (s.email == email ? mine : others).push_back(s);

    {
        kf::fuzz::FuzzGame game(folder / "settings.json");
        kf::Engine& engine = game.engine;
        kf::fuzz::FuzzServer& server = game.server;
        FUZZ_CHECK(engine.DataDir() == folder);
        PlayerPrefsManager::SetPlayerEmail(email);
        PlayerPrefsManager::SetAuthToken("token");
        FUZZ_CHECK(engine.LoadScreen("3-Main Menu"));
        game.Frames(1);
        kf::Object* library = engine.Find("LibraryButton", true);
        FUZZ_CHECK(library != nullptr);
        engine.Tap(*library);
        FUZZ_CHECK(server.sent.size() == 1);
        server.Answer(LIBRARY);
        game.Frames(1);

        // Each save goes once at most, so the resend ends within as many answers as were read.
        std::vector<QueuedScore> sent;
        for (std::size_t round = 0; round <= mine.size() && !server.Idle(); ++round) {
            const QueuedScore save = SaveIn(server.Waiting(), email);
            FUZZ_CHECK(std::find(mine.begin(), mine.end(), save) != mine.end());
            FUZZ_CHECK(std::find(sent.begin(), sent.end(), save) == sent.end());
            sent.push_back(save);
            server.Answer(SAVED);
            game.Frames(1);
        }
        FUZZ_CHECK(server.Idle());
        FUZZ_CHECK(mine.empty() || !sent.empty());
    }
    // Rewritten, a file with bytes that are not UTF-8 can grow (each bad byte becomes a
    // replacement character), and then its oldest saves go until it fits.
    const std::vector<QueuedScore> left = queue.Saves();
    if (kf::Utf8::IsValid(kf::fuzz::Bytes(data, size))) {
        FUZZ_CHECK(left == others);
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
