// Playing on a bad connection, against a real kanafall-server on a loopback port that the test
// stops and starts again on the same port with the same data: a group played once still plays
// with the server gone, and a new best made while the server is gone reaches it once it is back,
// also when the game was killed in between. Behind a proxy that spoils the score saves' answers
// in every way the network can, each new best still reaches the server once the answers are good.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "navigation/LevelManager.h"
#include "net/APICalls.h"
#include "net/ReviewQueue.h"
#include "net/ScoreQueue.h"
#include "net/WordListCache.h"
#include "platform/core/Log.h"
#include "platform/core/PrefsStore.h"
#include "platform/core/System.h"
#include "platform/core/Value.h"
#include "playfield/AI.h"
#include "playfield/WordAPI.h"
#include "state/ResponseDetails.h"
#include "tests/e2e/DriverGame.h"
#include "tests/e2e/GameProcess.h"
#include "tests/net/FaultServer.h"
#include "tests/platform_services/TempDir.h"
#include "tests/server/HttpsClient.h"
#include "tests/server/ServerProcess.h"

namespace {

using e2e::Game;
using e2e::Mentions;
using e2e::Sent;
using kanafall::test::HttpsClient;
using kanafall::test::ServerProcess;
using net_test::FaultServer;

// The quotes and the backslash make the password cross both form encoding (PostForm) and JSON
// escaping (the driver's type command) on its way to the server.
constexpr const char* PASSWORD = "offline \"and\" \\ back";

std::string NewEmail() {
    static std::atomic<int> next{0};
    return "offline" + std::to_string(next++) + "." + std::to_string(::getpid()) + "@school.example";
}

// The mask drops the file type and keeps the permission bits: 0100600 becomes 0600. A file that is
// not there gives 0, so a comparison with 0600 fails instead of throwing.
mode_t ModeOf(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

class BadConnection : public ::testing::Test {
  protected:
    // The order matters. The server must be up before its port is known, and PrepareGame must run
    // before a test builds its Game, whose constructor reads the time-outs and the CA file. A
    // failed ASSERT here keeps the test body from running with half the fixture set.
    void SetUp() override {
        ASSERT_TRUE(server.Start()) << server.Log();
        port = server.Port();
        e2e::PrepareGame(server, 5);
        client = std::make_unique<HttpsClient>(BaseUrl(), CaFile());
        email = NewEmail();
        // A refused sign-up has no auth_token, so value() falls back to an empty string and the
        // next assertion stops the test.
        token = client->PostForm("/game/new_account", {{"email", email}, {"password", PASSWORD}})
                    .Json()
                    .value("auth_token", "");
        ASSERT_FALSE(token.empty());
        // The first group of the first subdeck of the player's first deck.
        const auto decks = client->Get("/game/userdecks.json?page=1", token.c_str()).Json()["data"];
        ASSERT_FALSE(decks.empty());
        const int deckId = decks[0].value("id", 0);
        const auto subdecks =
            client->Get("/game/userdecks/" + std::to_string(deckId) + ".json?page=1", token.c_str())
                .Json()["data"];
        // Two subdecks are needed: the first supplies the group that is played, the second stays
        // unplayed so that no word list is kept for it.
        ASSERT_GE(subdecks.size(), 2u);
        subdeckId = subdecks[0].value("id", 0);
        otherSubdeckId = subdecks[1].value("id", 0);
        const auto groups = Groups();
        ASSERT_FALSE(groups.empty());
        groupId = groups[0].value("id", 0);
    }
    // PrepareGame switched the echo off for the whole process, so it is put back for the tests
    // that follow.
    void TearDown() override { kf::Log::SetEcho(true); }

    // Uses the remembered port, not the server object, so the address stays the same while the
    // server is stopped and after Restart.
    std::string BaseUrl() const { return "https://127.0.0.1:" + std::to_string(port); }
    std::string CaFile() const { return e2e::CaFile(server); }
    // This player's best in every group of every deck in the library, by id in the library's order.
    std::vector<std::pair<int, int>> Bests() const {
        std::vector<std::pair<int, int>> bests;
        // The plain auto return type makes this return a copy, so the data outlives the response
        // it was taken from and can be looped over directly.
        const auto data = [this](const std::string& path) {
            return client->Get(path, token.c_str()).Json()["data"];
        };
        // Walks decks, subdecks and groups with the account's token, reading the first page of the
        // decks and of each subdeck list. A group without a score shows as -1, which differs from
        // the 0 of an unplayed one.
        for (const auto& deck : data("/game/userdecks.json?page=1"))
            for (const auto& subdeck :
                 data("/game/userdecks/" + std::to_string(deck.value("id", 0)) + ".json?page=1"))
                for (const auto& group :
                     data("/game/subdecks/" + std::to_string(subdeck.value("id", 0)) + "/groups.json"))
                    bests.emplace_back(group.value("id", 0), group.value("score", -1));
        return bests;
    }
    nlohmann::json Groups() const {
        return client->Get("/game/subdecks/" + std::to_string(subdeckId) + "/groups.json", token.c_str())
            .Json()["data"];
    }
    // Index 0 is the group that SetUp stored in groupId, as both come from the same list. The
    // server must be running.
    int ServerBest() const { return Groups()[0].value("score", -1); }
    // Back on its old port with its old data, as a server restarted by its operator.
    void Restart() { ASSERT_TRUE(server.Start({"--port", std::to_string(port)})) << server.Log(); }
    // Does for the separate game process what PointAt does for a game in this process. SDL's dummy
    // audio driver lets it run on a machine without a sound device.
    std::vector<std::string> Environment() const {
        return {"KANAFALL_DOMAIN_URL=" + BaseUrl(),
                std::string("KANAFALL_API_TOKEN=") + ServerProcess::API_TOKEN, "KANAFALL_CA_FILE=" + CaFile(),
                "SDL_AUDIODRIVER=dummy"};
    }

    // What a group tile leaves before it opens the game, then the challenge mode.
    static void ChooseGroup(Game& game, int id) {
        // The selection is static state shared by every Game in the process, so each flag is
        // written again on every call; otherwise the choice before it would carry over.
        ResponseDetails::selectedGroupID = id;
        ResponseDetails::groupSelected = true;
        ResponseDetails::randomPlay = false;
        ResponseDetails::groupScore = 0;
        game.Load("6-Game");
        game.Tap("Challenge Button");
        game.Idle();
    }
    // The group id of an earlier choice stays in place here; groupSelected set to false makes the
    // subdeck the one that counts.
    static void ChooseSubdeck(Game& game, int id) {
        ResponseDetails::selectedSubdeckID = id;
        ResponseDetails::groupSelected = false;
        ResponseDetails::randomPlay = false;
        game.Load("6-Game");
        game.Tap("Challenge Button");
        game.Idle();
    }

    // Declared before the server because members are built in this order and the server takes the
    // folder's path. Destruction runs the other way, so the server is gone before its folder.
    kf::test::TempDir serverDir;
    ServerProcess server{serverDir.Path()};
    int port = 0;
    // A pointer because the base URL needs the port, which exists only once SetUp has started the
    // server.
    std::unique_ptr<HttpsClient> client;
    std::string email;
    std::string token;
    int subdeckId = 0;
    int otherSubdeckId = 0;
    int groupId = 0;
    // Belongs to the fixture and not to a Game, so it outlives a killed game and the next one
    // finds the same files.
    kf::test::TempDir gameDir;
};

TEST_F(BadConnection, AGroupPlayedOnceStillPlaysWithTheServerStoppedAndAnUnplayedOneDoesNot) {
    Game game(gameDir.Path());
    // Writing the token into the settings stands in for a login. No email is entered on this path.
    game.engine.Prefs().SetString("auth_token", token);
    ChooseGroup(game, groupId);
    ASSERT_FALSE(game.Inspect("AI(Clone)").IsNull());
    // Kept to compare with the list that offline play loads later.
    const std::string fetched = WordAPI::wordsJSON;
    const auto cacheFile = gameDir.Path() / WordListCache::FILE_NAME;
    EXPECT_EQ(ModeOf(cacheFile), 0600u);
    // A second cache object over the same folder sees just what is on disk, which shows the list
    // was written and not merely held in memory. The key joins the kind and the id, as in
    // group/17.
    EXPECT_EQ(WordListCache(gameDir.Path()).Keys(),
              std::vector<std::string>{"group/" + std::to_string(groupId)});

    server.Stop();
    // A subdeck never played has no kept list: the popup is the plain connection error.
    ChooseSubdeck(game, otherSubdeckId);
    ASSERT_FALSE(game.Inspect("ErrorPopup(Clone)").IsNull());
    EXPECT_EQ(game.Text("ErrorPopup(Clone)/ErrorCode"), "Error Code: 1000");
    EXPECT_TRUE(game.Inspect("ErrorPopup(Clone)/OfflineButton").IsNull());
    EXPECT_TRUE(game.Inspect("AI(Clone)").IsNull());

    // The same failure as for the subdeck, but this group's list was kept, so the popup gains a
    // second button.
    ChooseGroup(game, groupId);
    EXPECT_EQ(game.Text("ErrorPopup(Clone)/ErrorMessage"),
              "An error occured while trying to connect. Please try again later.");
    EXPECT_EQ(game.Text("ErrorPopup(Clone)/Button"), "Retry");
    ASSERT_EQ(game.Text("ErrorPopup(Clone)/OfflineButton"), "Play offline");
    EXPECT_TRUE(game.Interactable("ErrorPopup(Clone)/OfflineButton"));
    // Both reads are for their side effect: they take away the lines and requests of the failed
    // connection, so the emptiness checks below see only what offline play causes.
    game.LogLines();
    game.Requests();
    // Without this the comparison below would pass on the text left from the first game; now it
    // can match only if the kept list was loaded.
    WordAPI::wordsJSON.clear();
    game.Tap("ErrorPopup(Clone)/OfflineButton");
    game.Step(0.1);
    EXPECT_TRUE(game.Inspect("ErrorPopup(Clone)").IsNull());
    ASSERT_FALSE(game.Inspect("AI(Clone)").IsNull());
    EXPECT_EQ(WordAPI::wordsJSON, fetched);
    EXPECT_TRUE(game.Requests().empty()) << "the kept list is played without asking";
    game.Step(25.0);
    EXPECT_TRUE(game.SpellAWord());
    EXPECT_GT(game.Score(), 0);
    EXPECT_TRUE(game.LogLines().empty());
}

TEST_F(BadConnection, ANewBestMadeWhileTheServerIsGoneReachesItAtTheFirstAnswerOnceItIsBack) {
    Game game(gameDir.Path());
    game.engine.Prefs().SetString("auth_token", token);
    ChooseGroup(game, groupId);
    ASSERT_FALSE(game.Inspect("AI(Clone)").IsNull());
    // Stopped only after the word list has arrived, so the game itself runs normally and the save
    // at its end is what meets the dead server.
    server.Stop();
    game.Step(25.0);
    ASSERT_TRUE(game.SpellAWord());
    game.PlayToGameOver();
    // Read after the game is over, when the score can no longer grow, so it equals the value that
    // was saved.
    const int score = game.Score();
    ASSERT_GT(score, 0);
    game.Idle();
    // Reading the log also empties it, so the check at the end of the test covers only what
    // happens after the restart.
    EXPECT_TRUE(Mentions(game.LogLines(), "Error saving score: group: " + std::to_string(groupId)));
    const auto queueFile = gameDir.Path() / ScoreQueue::FILE_NAME;
    EXPECT_EQ(ModeOf(queueFile), 0600u);
    // Reads the queue file afresh from the game's folder. The account field is empty because the
    // token was planted in the settings; after a login through the form it holds the email.
    EXPECT_EQ(ScoreQueue(gameDir.Path()).Saves(),
              (std::vector<QueuedScore>{
                  {groupId, score, "", kf::System::LocalDate(), kf::System::UtcOffsetMinutes()}}));

    Restart();
    // Shows that the save had not slipped through earlier, so the score found further down must
    // come from the queue.
    ASSERT_EQ(ServerBest(), 0);
    // Takes away the requests made so far, among them the failed save, so that Sent can match only
    // one made after the restart.
    game.Requests();
    game.Tap("GameOverOverlay(Clone)/GOLibraryBtn");
    game.Idle();
    EXPECT_EQ(game.Screen(), "4-Library");
    EXPECT_TRUE(Sent(game.Requests(), "POST", "/game/groups/" + std::to_string(groupId) + "/update_score"));
    EXPECT_EQ(ServerBest(), score);
    EXPECT_TRUE(ScoreQueue(gameDir.Path()).Saves().empty());
    // An emptied queue removes its file instead of leaving an empty one behind.
    EXPECT_FALSE(std::filesystem::exists(queueFile));
    EXPECT_TRUE(game.LogLines().empty());
}

// --- The game binary, killed with a save queued -------------------------------------------------

kf::Value Request(const char* op) {
    kf::Value r = kf::Value::MakeObject();
    r.Set("op", op);
    return r;
}

// The kana units of a highlighted word whose units all differ (see e2e::HighlightedWord).
std::vector<std::string> HighlightedWord(e2e::GameProcess& game) {
    // Taps choose a block by its text alone, so a word with a repeated unit would leave it open
    // which block is meant. Such words are passed over.
    kf::Value r = Request("inspect");
    r.Set("tag", "Word");
    const kf::Value answer = game.Ask(r.Dump());
    for (const auto& word : answer.Find("objects")->Items()) {
        const kf::Value* components = word.Find("components");
        const kf::Value* fields = components ? components->Find("Word") : nullptr;
        // The null check comes first because an object may carry the tag without a Word component,
        // and the flags are read through that pointer.
        if (!fields || !word.Find("active")->AsBool() || !fields->Find("highlighted")->AsBool()) continue;
        std::vector<std::string> units;
        for (const auto& u : fields->Find("kanaArray")->Items())
            units.push_back(u.AsString());
        // A set drops duplicates: three units of which two are equal give a set of 2 against a
        // vector of 3, and the word is skipped.
        if (std::set<std::string>(units.begin(), units.end()).size() == units.size()) return units;
    }
    // An empty result tells the caller to let more time pass and ask again.
    return {};
}

kf::Value AiState(e2e::GameProcess& game) {
    kf::Value r = Request("inspect");
    r.Set("name", "AI(Clone)");
    // Copied by value, since the answer it is taken from is a temporary that ends with this
    // statement. Without an AI object the function returns a null value, which the callers use to
    // tell whether play has begun.
    const auto objects = game.Ask(r.Dump()).Find("objects")->Items();
    return objects.empty() ? kf::Value() : *objects.front().Find("components")->Find("AI");
}

TEST_F(BadConnection, AGameKilledWithASaveQueuedSendsItAtTheNextStart) {
    const auto queueFile = gameDir.Path() / ScoreQueue::FILE_NAME;
    int score = 0;
    {
        e2e::GameProcess game(gameDir.Path(), Environment());
        ASSERT_TRUE(game.Running());
        game.Idle();
        ASSERT_EQ(game.Screen(), "1-Title");
        game.Ask(R"j({"op":"load","screen":"2a-Login"})j");
        // One command is reused for both fields, because setting a key again replaces its value.
        // Dump escapes the quotes and backslash of the password, which a hand-written command
        // would have to do itself.
        kf::Value type = Request("type");
        type.Set("name", "Email");
        type.Set("text", email);
        game.Ask(type.Dump());
        type.Set("name", "Password");
        type.Set("text", PASSWORD);
        game.Ask(type.Dump());
        game.Ask(R"j({"op":"tap","name":"LoginButton"})j");
        game.Idle();
        ASSERT_EQ(game.Screen(), "3-Main Menu");
        // Each tap needs rows that the server delivers for the tap before it, hence the Idle in
        // between. The name picks the first row each time, which leads to the subdeck and group
        // SetUp chose.
        for (const char* tap : {"LibraryButton", "DeckRow(Clone)", "SubdeckRow(Clone)"}) {
            kf::Value t = Request("tap");
            t.Set("name", tap);
            game.Ask(t.Dump());
            game.Idle();
        }
        game.Ask(R"j({"op":"tap","name":"GroupTips(Clone)/DismissButton"})j");
        game.Ask(R"j({"op":"tap","name":"GroupTile(Clone)"})j");
        ASSERT_EQ(game.Screen(), "6-Game");
        game.Ask(R"j({"op":"tap","name":"Challenge Button"})j");
        game.Idle();
        ASSERT_FALSE(AiState(game).IsNull());

        server.Stop();
        game.Ask(R"j({"op":"step","seconds":25})j");
        bool spelled = false;
        // Gives up after 20 tries with 5 seconds of game time between them, so a game that never
        // offers a usable word fails at the assertion instead of hanging.
        for (int attempt = 0; attempt < 20 && !spelled; ++attempt) {
            const auto units = HighlightedWord(game);
            if (units.empty()) {
                game.Ask(R"j({"op":"step","seconds":5})j");
                continue;
            }
            // Runs one round more than there are units, and the clamped index taps the last one
            // again: for three units the taps are 0, 1, 2, 2.
            for (std::size_t i = 0; i <= units.size(); ++i) {
                kf::Value tap = Request("tap");
                tap.Set("tag", "Block");
                tap.Set("text", units[std::min(i, units.size() - 1)]);
                game.Ask(tap.Dump());
            }
            game.Ask(R"j({"op":"step","seconds":0.5})j");
            spelled = true;
        }
        ASSERT_TRUE(spelled);
        // At most 60 steps of 10 seconds, so 600 seconds of game time for the game to end by
        // itself.
        for (int i = 0; i < 60 && !AiState(game).Find("gameOver")->AsBool(); ++i)
            game.Ask(R"j({"op":"step","seconds":10})j");
        ASSERT_TRUE(AiState(game).Find("gameOver")->AsBool());
        score = static_cast<int>(AiState(game).Find("score")->AsInt());
        ASSERT_GT(score, 0);
        game.Idle();
        // Read by the test process while the game still runs, so the save must already be on disk.
        // The account is the email typed at the login.
        EXPECT_EQ(ScoreQueue(gameDir.Path()).Saves(),
                  (std::vector<QueuedScore>{
                      {groupId, score, email, kf::System::LocalDate(), kf::System::UtcOffsetMinutes()}}));
        EXPECT_EQ(ScoreQueue(gameDir.Path()).Days().size(), 1u) << "the day played waits too";
        EXPECT_EQ(ModeOf(queueFile), 0600u);
        // The process ends without its orderly Quit, so nothing done on the way out can have
        // written the queue.
        game.Kill();
    }
    EXPECT_EQ(ScoreQueue(gameDir.Path()).Saves().size(), 1u) << "the kill loses nothing";

    Restart();
    ASSERT_EQ(ServerBest(), 0);
    // The game's stderr file, shared by both runs: only what the second one writes counts.
    const auto errFile = gameDir.Path().parent_path() / (gameDir.Path().filename().string() + ".err");
    // Measured before the second process starts. If the first run wrote 120 bytes, the check at
    // the end looks at the text from byte 120 on.
    const std::size_t firstRun = e2e::ReadFile(errFile).size();
    e2e::GameProcess game(gameDir.Path(), Environment());
    ASSERT_TRUE(game.Running());
    game.Idle();
    EXPECT_EQ(game.Screen(), "3-Main Menu");
    // The first Idle brings the game to its menu; this one also waits for requests set off by
    // those first answers.
    game.Idle();
    // The review's traffic (the menu's due count, the killed game's words) apart.
    std::vector<kf::Value> sent, reviews;
    const kf::Value requests = game.Ask(R"j({"op":"requests"})j");
    // Both branches are vectors of the same type, so the conditional yields a reference and the
    // request lands in the chosen one. Longer paths under /game/reviews are sorted out as well.
    for (const kf::Value& r : requests.Find("requests")->Items())
        (r.Find("url")->AsString().find("/game/reviews") != std::string::npos ? reviews : sent).push_back(r);
    // Exactly the token check, the score and the day played, in that order. An ASSERT because the
    // indexing below needs all three.
    ASSERT_EQ(sent.size(), 3u);
    // The killed game's words were queued as its save was, and went too.
    EXPECT_TRUE(std::any_of(reviews.begin(), reviews.end(), [this](const kf::Value& r) {
        return r.Find("url")->AsString() == BaseUrl() + "/game/reviews" &&
               r.Find("method")->AsString() == "POST";
    }));
    EXPECT_FALSE(std::filesystem::exists(gameDir.Path() / ReviewQueue::FILE_NAME));
    EXPECT_NE(sent[0].Find("url")->AsString().find("/game/check_token.json"), std::string::npos);
    EXPECT_EQ(sent[1].Find("url")->AsString(),
              BaseUrl() + "/game/groups/" + std::to_string(groupId) + "/update_score");
    // The score, then the zone and the date of the game for the daily streak.
    const std::string dated =
        "&utc_offset=" + std::to_string(kf::System::UtcOffsetMinutes()) + "&date=" + kf::System::LocalDate();
    // The whole body is compared, so the date and zone must be those stored with the save:
    // score=300 is followed by &utc_offset=60&date= and the day.
    EXPECT_EQ(sent[1].Find("body")->AsString(), "score=" + std::to_string(score) + dated);
    EXPECT_EQ(sent[2].Find("url")->AsString(), BaseUrl() + "/game/played");
    // The same fields without a score, so substr(1) takes off the leading ampersand.
    EXPECT_EQ(sent[2].Find("body")->AsString(), dated.substr(1));
    EXPECT_EQ(ServerBest(), score);
    EXPECT_FALSE(std::filesystem::exists(queueFile));
    const std::string errors = game.Quit().substr(firstRun);
    EXPECT_EQ(errors.find("Error saving score"), std::string::npos) << errors;
    // The file lies beside the game folder and not inside it, so removing the folder would leave
    // it behind.
    std::filesystem::remove(errFile);
}

// --- Behind a proxy that spoils the score saves' answers ---------------------------------------

TEST_F(BadConnection, EveryNewBestWhoseAnswerWasSpoiledReachesTheServerOnceTheAnswersAreGood) {
    using Act = FaultServer::Act;
    const std::string html = "<html><body><h1>Bad gateway</h1></body></html>";
    struct Row {
        const char* name;
        FaultServer::Play play;
    };
    // Each row pairs a name for the failure trace with one fault. The faults cover wrong status
    // codes, bodies that are not the expected JSON, and connections that stall or break.
    const Row rows[] = {
        {"500, HTML", {Act::Answer, 500, "text/html", html}},
        {"404 page", {Act::Answer, 404, "text/html", "<html><body>Not Found</body></html>"}},
        {"empty 200", {Act::Answer, 200, "application/json", ""}},
        {"captive portal", {Act::Answer, 200, "text/html", "<!DOCTYPE html><p>Sign in to the network</p>"}},
        {"wrong types",
         {Act::Answer, 200, "application/json", R"({"success":"true","status":"200","error":7})"}},
        {"nested deep",
         {Act::Answer, 200, "application/json", std::string(4000, '[') + std::string(4000, ']')}},
        {"truncated", {Act::Answer, 200, "application/json", R"({"success":true,"sta)"}},
        {"never answers", {Act::NeverAnswer}},
        {"headers, then stalls", {Act::HeadersThenStall, 200, "application/json", R"({"success":true})"}},
        {"killed mid-body", {Act::CutMidBody, 200, "application/json", R"({"success":true,"status":200})"}},
        {"empty 401", {Act::Answer, 401, "application/json", ""}},
        // Last: the login has ended, so nothing more goes under it until the player logs in again.
        {"401 refusal",
         {Act::Answer, 401, "application/json", R"({"success":false,"status":401,"error":"4010"})"}},
    };
    std::vector<int> groups;
    for (const auto& [id, best] : Bests())
        groups.push_back(id);
    // Every row takes a group of its own, so its save can be followed through the queue and on the
    // server without another row overwriting it.
    ASSERT_GE(groups.size(), std::size(rows));

    // The proxy: the real server for everything the row's fault is not for.
    FaultServer proxy;
    // Guards storedSaves, which the proxy's forwarder writes and the test body clears and reads.
    std::mutex mutex;
    std::map<int, int> storedSaves;  // update_score requests the server answered, by group
    proxy.SetForwarder([&](const FaultServer::Received& r) {
        std::vector<std::string> headers;
        // Passes on only the login and content type headers. In libcurl's header lists "Name;"
        // sends a header with an empty value, whereas "Name:" with nothing after it would remove
        // the header.
        for (const auto& [name, value] : r.headers)
            if (name == "Authorization" || name == "Content-Type" || name == "HTTP_AUTHORIZATION")
                headers.push_back(value.empty() ? name + ";" : name + ": " + value);
        const auto answer =
            client->Request(r.method, BaseUrl() + r.target, headers, r.method == "POST" ? &r.body : nullptr);
        // A failed transfer becomes a 502 for the game, so the proxy always has an answer to give.
        if (answer.curl != CURLE_OK) return FaultServer::Play{Act::Answer, 502, "text/plain", "no server"};
        // Counts only requests that reached the real server and were answered, whatever the
        // status. For /game/groups/17/update_score the text after the 13-character prefix starts
        // with 17, and stoi stops at the slash.
        if (r.target.ends_with("/update_score")) {
            std::lock_guard lock(mutex);
            ++storedSaves[std::stoi(r.target.substr(std::string("/game/groups/").size()))];
        }
        return FaultServer::Play{Act::Answer, static_cast<int>(answer.http), answer.contentType, answer.body};
    });
    proxy.SetPlay({Act::Forward});
    // Replaces the server address that PrepareGame set. This and the shorter time-out must come
    // before the Game is built, as its backend takes the limits then.
    kf::BuildSettings::Set("domain_url", "http://127.0.0.1:" + std::to_string(proxy.Port()));
    // The silent rows end soon.
    kf::BuildSettings::Set("http_total_timeout", "2");
    Game game(gameDir.Path());
    game.LogIn(email, PASSWORD);
    ASSERT_EQ(game.Screen(), "3-Main Menu");

    std::map<int, int> bests;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        FaultServer::Play play = row.play;
        // Narrows the fault to score saves, so logging in and fetching word lists still work
        // through the forwarder while the fault is on.
        play.only = "/update_score";
        proxy.SetPlay(play);
        ChooseGroup(game, groups[i]);
        ASSERT_NE(AI::ai.Get(), nullptr);
        // Sets the score and ends the game directly instead of playing it. The scores differ by
        // row, 100 for the first and 103 for the fourth, so a stored value shows which row it came
        // from.
        AI::ai->score = 100 + static_cast<int>(i);
        AI::ai->GameOver();
        game.Step(1.0);
        game.Idle();
        // Lets go of connections that the silent faults still hold, before the next row begins.
        proxy.DropHeld();
        bests[groups[i]] = 100 + static_cast<int>(i);
        // Saves of earlier rows may still be waiting, so the check looks for this row's entry and
        // not for an exact list.
        const auto queued = ScoreQueue(gameDir.Path()).Saves();
        EXPECT_TRUE(std::any_of(
            queued.begin(), queued.end(),
            [&](const QueuedScore& s) { return s.groupId == groups[i] && s.score == bests[groups[i]]; }))
            << "the save of group " << groups[i] << " left the queue";
    }
    // One the server itself refuses for good (a group that is not there) leaves the queue.
    proxy.SetPlay({Act::Forward});
    // Only the id changes; the group selection made by the last row stays on, so SaveScore runs
    // for a group that does not exist.
    ResponseDetails::selectedGroupID = 999999;
    LevelManager::levelManager->StartRoutine(APICalls::item->SaveScore());
    game.Idle();
    for (const QueuedScore& s : ScoreQueue(gameDir.Path()).Saves())
        EXPECT_NE(s.groupId, 999999);

    // One save per row: none was lost to a spoiled answer, and the refused one added nothing.
    EXPECT_EQ(ScoreQueue(gameDir.Path()).Saves().size(), std::size(rows));
    {
        // Starts the count afresh, so the check for exactly one store per group covers only the
        // sends after this point.
        std::lock_guard lock(mutex);
        storedSaves.clear();
    }
    // The answers are good again; the player logs in again after the ended login.
    game.LogIn(email, PASSWORD);
    ASSERT_EQ(game.Screen(), "3-Main Menu");
    // Retries are driven by game time: up to 40 rounds of 5 seconds, so at least 200 seconds,
    // ending early once the queue file holds no saves.
    for (int i = 0; i < 40 && !ScoreQueue(gameDir.Path()).Saves().empty(); ++i) {
        game.Step(5.0);
        game.Idle();
    }
    EXPECT_TRUE(ScoreQueue(gameDir.Path()).Saves().empty());
    // Asks the real server through the test's own client, past the proxy and the game, so it shows
    // what was truly stored.
    const auto onServerList = Bests();
    const std::map<int, int> onServer(onServerList.begin(), onServerList.end());
    for (const auto& [group, score] : bests)
        EXPECT_EQ(onServer.at(group), score) << "group " << group;
    std::lock_guard lock(mutex);
    // Indexing gives 0 for a group that was never stored, so a missing save fails here just as a
    // save sent twice does.
    for (const auto& [group, score] : bests)
        EXPECT_EQ(storedSaves[group], 1) << "group " << group << " was stored once";
}

}  // namespace
