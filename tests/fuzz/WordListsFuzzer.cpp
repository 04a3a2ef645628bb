// The kept word lists read back from any file (cut short by a crash, edited by hand): what the
// cache gives stays within its bounds; on the game's real screens, a word request that cannot
// connect offers "Play offline" exactly when a list is kept for that selection, and the game it
// starts plays that list; a list fetched afterwards goes to the front with the ones read before
// behind it, in their order. The selection is the one the file's first key names (a group, a
// subdeck or random play), group 7 when that key names none.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "menus/ErrorPopup.h"
#include "net/WordListCache.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "playfield/AI.h"
#include "playfield/WordAPI.h"
#include "state/ResponseDetails.h"
#include "tests/fuzz/FuzzServer.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

constexpr const char* DOMAIN = "https://game.test";
constexpr const char* FETCHED =
    R"({"auth":{"success":true,"status":200},"data":[{"id":1,"meaning":"cat","kana":"ねこ","kanji":"猫"}]})";

struct Selection {
    bool group = true;
    bool random = false;
    int id = 7;
};

Selection SelectionFor(const std::vector<std::string>& keys) {
    Selection s;
    if (keys.empty()) return s;
    const std::string& key = keys.front();
    if (key == "random") return {false, true, 0};
    if (auto id = kf::fuzz::WholeNumberBetween(key, "group/", "")) return {true, false, *id};
    if (auto id = kf::fuzz::WholeNumberBetween(key, "subdeck/", "")) return {false, false, *id};
    return s;
}

std::string WordUrlFor(const Selection& s) {
    if (s.group) return std::string(DOMAIN) + "/game/groups/" + std::to_string(s.id) + "/words.json";
    if (s.random) return std::string(DOMAIN) + "/game/words.json";
    return std::string(DOMAIN) + "/game/subdecks/" + std::to_string(s.id) + "/words.json";
}

// Whatever the game asks while it plays a kept list: the game's server, and a group or subdeck
// named by a whole number.
void CheckAddress(const std::string& url) {
    const std::string game = std::string(DOMAIN) + "/game/";
    FUZZ_CHECK(url.starts_with(game));
    for (const char* kind : {"groups/", "subdecks/"}) {
        const std::string prefix = game + kind;
        if (!url.starts_with(prefix)) continue;
        const std::size_t slash = url.find('/', prefix.size());
        FUZZ_CHECK(slash != std::string::npos);
        FUZZ_CHECK(kf::fuzz::WholeNumberBetween(url.substr(0, slash), prefix, ""));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kf::fuzz::SetUpGame(DOMAIN);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto folder = kf::fuzz::FreshFolder("word-lists");
    const auto file = folder / WordListCache::FILE_NAME;
    kf::fuzz::WriteFile(file, kf::fuzz::Bytes(data, size));

    const WordListCache cache(folder);
    const std::vector<std::string> keys = cache.Keys();
    FUZZ_CHECK(keys.size() <= WordListCache::MAX_LISTS);
    for (const std::string& key : keys) {
        const std::optional<std::string> list = cache.Find(key);
        FUZZ_CHECK(list && list->size() <= WordListCache::MAX_LIST_BYTES);
    }

    const Selection selection = SelectionFor(keys);
    ResponseDetails::groupSelected = selection.group;
    ResponseDetails::randomPlay = selection.random;
    ResponseDetails::selectedGroupID = selection.group ? selection.id : 0;
    ResponseDetails::selectedSubdeckID = selection.group || selection.random ? 0 : selection.id;
    WordAPI::wordsJSON.clear();
    const std::string key = WordListCache::SelectedKey();
    const std::optional<std::string> kept = cache.Find(key);
    {
        kf::fuzz::FuzzGame game(folder / "settings.json");
        kf::Engine& engine = game.engine;
        kf::fuzz::FuzzServer& server = game.server;
        FUZZ_CHECK(engine.DataDir() == folder);
        FUZZ_CHECK(engine.LoadScreen("6-Game"));
        game.Frames(1);
        kf::Object* challenge = engine.Find("Challenge Button", true);
        FUZZ_CHECK(challenge != nullptr);
        engine.Tap(*challenge);
        FUZZ_CHECK(server.sent.size() == 1);
        FUZZ_CHECK(server.Waiting().url == WordUrlFor(selection));
        server.Answer("");
        game.Frames(2);

        FUZZ_CHECK(engine.FindComponents<ErrorPopup>(true).size() == 1);
        kf::Object* offline = engine.Find("ErrorPopup(Clone)/OfflineButton", true);
        FUZZ_CHECK((offline != nullptr) == (kept && !kept->empty()));
        if (offline) {
            engine.Tap(*offline);
            game.Frames(1);
            FUZZ_CHECK(engine.FindComponents<ErrorPopup>(true).size() <= 1);
            if (AI::ai.Get()) {
                FUZZ_CHECK(WordAPI::wordsJSON == *kept);
                game.Frames(120);
            }
        }
        for (const kf::HttpRequest& request : server.sent)
            CheckAddress(request.url);
    }

    // A list fetched now is kept at the front; what was read before stays behind it, oldest
    // dropped first.
    cache.Remember(key, FETCHED);
    const std::vector<std::string> after = cache.Keys();
    FUZZ_CHECK(!after.empty() && after.front() == key);
    FUZZ_CHECK(cache.Find(key) == std::optional<std::string>(FETCHED));
    FUZZ_CHECK(after.size() <= WordListCache::MAX_LISTS);
    FUZZ_CHECK(std::filesystem::file_size(file) <= WordListCache::MAX_FILE_BYTES);
    std::vector<std::string> behind;
    for (const std::string& k : keys)
        if (k != key) behind.push_back(k);
    FUZZ_CHECK(after.size() - 1 <= behind.size());
    for (std::size_t i = 1; i < after.size(); ++i)
        FUZZ_CHECK(after[i] == behind[i - 1]);
    kf::Log::TakeErrors();
    return 0;
}
