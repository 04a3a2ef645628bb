// The road from start-up to a saved score, played through the driver against a real
// kanafall-server on a loopback port with a temporary data folder: accounts, the menus, a random
// game to game over, a group's new best read back from the server, and what the player sees when
// the server is gone, never answers, or has ended the login.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "navigation/LevelManager.h"
#include "net/APICalls.h"
#include "net/DeckDetail.h"
#include "net/GroupDetail.h"
#include "net/JsonHelper.h"
#include "net/SubdeckDetail.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/PrefsStore.h"
#include "platform/core/System.h"
#include "platform/curl/CurlHttpBackend.h"
#include "platform/driver/Driver.h"
#include "platform/headless/HeadlessAudio.h"
#include "state/ResponseDetails.h"
#include "tests/e2e/DriverGame.h"
#include "tests/e2e/DriverRequests.h"
#include "tests/platform_services/TempDir.h"
#include "tests/server/HttpsClient.h"
#include "tests/server/ServerProcess.h"

namespace {

using kanafall::test::HttpsClient;
using kanafall::test::ServerProcess;

// The spaces, quotes and backslash are characters that form and JSON encoding must escape, so a
// login that works also shows that they arrive unchanged.
constexpr const char* PASSWORD = "correct \"horse\" \\ 7";

// The tests share one server and its accounts, so each account needs an email of its own. The
// counter tells the calls of one process apart and the process id tells processes apart: the first
// call in process 412 gives a name part of flow0.412.
std::string NewEmail() {
    static std::atomic<int> next{0};
    return "flow" + std::to_string(next++) + "." + std::to_string(::getpid()) + "@school.example";
}

using e2e::BaseUrl;
using e2e::CaFile;
using e2e::Game;
using e2e::Mentions;
using e2e::PointAt;
using e2e::Sent;

// One server process and one client serve the whole suite, while each test gets its own game
// folder. What a test leaves on the server, such as an account or an imported deck, is still there
// for the tests after it, so a test makes its own player and compares with lists it reads itself.
class ServerFlows : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        serverDir = std::make_unique<kf::test::TempDir>();
        server = std::make_unique<ServerProcess>(serverDir->Path());
        // A failed start leaves client null; SetUp then fails each test and prints the server's
        // log.
        if (!server->Start()) return;
        client = std::make_unique<HttpsClient>(BaseUrl(*server), CaFile(*server));
    }
    static void TearDownTestSuite() {
        // Taken down in the reverse order of creation: the client before the server it talks to,
        // and the folder last because the server runs on it.
        client.reset();
        server.reset();
        serverDir.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(client) << "the server did not start: " << (server ? server->Log() : "");
        e2e::PrepareGame(*server, 3);
    }
    // The log echo belongs to the process, not to one game, so it is put back on for whatever runs
    // next.
    void TearDown() override { kf::Log::SetEcho(true); }

    // An account made straight on the server, and its login token.
    static std::string NewPlayer(const std::string& email) {
        auto answer = client->PostForm("/game/new_account", {{"email", email}, {"password", PASSWORD}});
        // An answer without a token gives an empty string, so a refused sign-up shows at a later
        // step of the test and not here.
        return answer.Json().value("auth_token", "");
    }
    // Reads the groups from the server without going through the game, so a test can compare what
    // is stored with what the game shows. Callers pick entries by index and count on the order
    // being the one the game lists them in.
    static nlohmann::json Groups(const std::string& token, int subdeckId) {
        auto answer =
            client->Get("/game/subdecks/" + std::to_string(subdeckId) + "/groups.json", token.c_str());
        return answer.Json()["data"];
    }

    // Static because a new fixture object is made for each test, and these three have to outlive
    // it. gameDir below is not, so preferences saved by one test, the login token among them, are
    // not seen by the next.
    static inline std::unique_ptr<kf::test::TempDir> serverDir;
    static inline std::unique_ptr<ServerProcess> server;
    static inline std::unique_ptr<HttpsClient> client;
    kf::test::TempDir gameDir;
};

TEST_F(ServerFlows, LogInSeeTheProfilePlayARandomGameToGameOverAndHeadForTheLibrary) {
    const std::string email = NewEmail();
    // Made on the server first, so that the login screen meets an existing account. The token is
    // kept for the log check at the end.
    const std::string token = NewPlayer(email);
    Game game(gameDir.Path());
    game.Load("1-Title");
    game.Tap("LoginButton");
    ASSERT_EQ(game.Screen(), "2a-Login");
    game.Type("Email", email);
    game.Type("Password", PASSWORD);
    game.Tap("LoginButton");
    game.Idle();
    ASSERT_EQ(game.Screen(), "3-Main Menu");
    EXPECT_EQ(game.Pref("player_email"), email);

    game.Tap("ProfileButton");
    game.Idle();
    ASSERT_EQ(game.Screen(), "3a-Profile");
    // Asked with the token the game saved, which also shows that the server accepts what the login
    // stored.
    auto profile = client->Get("/game/profile.json", game.Pref("auth_token").c_str()).Json();
    // A missing field reads as 0 here and fails. In the two checks below it would read as -1,
    // which no count can match.
    ASSERT_GT(profile.value("decks", 0), 0);
    EXPECT_EQ(game.Text("StatDecks/Value"), std::to_string(profile.value("decks", -1)));
    EXPECT_EQ(game.Text("StatWords/Value"), std::to_string(profile.value("words", -1)));

    game.Tap("BackButton");
    game.Tap("RandomButton");
    ASSERT_EQ(game.Screen(), "6-Game");
    // Reading the requests empties the list, so the check below sees just what was sent from here
    // on.
    game.Requests();
    game.Tap("Challenge Button");
    game.Idle();
    ASSERT_FALSE(game.Inspect("AI(Clone)").IsNull());
    EXPECT_TRUE(Sent(game.Requests(), "GET", "/game/words.json"));
    game.Step(25.0);
    // A spelled word is what brings the score above 0; a game left to run to its end without one
    // scores 0, which the tie test relies on.
    EXPECT_TRUE(game.SpellAWord());
    EXPECT_GT(game.Score(), 0);
    game.PlayToGameOver();

    // Random play has no group to beat: no new best, no upload. The day played goes up all the same.
    EXPECT_TRUE(game.Inspect("GameOverOverlay(Clone)/HighScore(Clone)").IsNull());
    game.Idle();
    // Kept in a variable, since a second read would no longer hold these requests and several
    // checks need them.
    auto atGameOver = game.Requests();
    EXPECT_FALSE(Sent(atGameOver, "POST", "update_score"));
    ASSERT_TRUE(Sent(atGameOver, "POST", "/game/played"));
    for (const auto& r : atGameOver) {
        if (r.Find("url")->AsString().ends_with("/game/played")) {
            // The offset is in minutes, so a machine at UTC+9 expects utc_offset=540. Taking both
            // values from kf::System lets the test run in whatever zone the machine is in.
            EXPECT_EQ(r.Find("body")->AsString(),
                      "utc_offset=" + std::to_string(kf::System::UtcOffsetMinutes()) +
                          "&date=" + kf::System::LocalDate());
        }
    }
    // One day played by a new account is a streak of 1, so the server has stored the report and
    // not just received it. A missing field reads as -1 and fails.
    EXPECT_EQ(client->Get("/game/profile.json", game.Pref("auth_token").c_str()).Json().value("streak", -1),
              1);
    game.Tap("GameOverOverlay(Clone)/GOLibraryBtn");
    game.Idle();
    auto sent = game.Requests();
    EXPECT_TRUE(Sent(sent, "GET", "/game/userdecks.json?page=1"));
    EXPECT_FALSE(Sent(sent, "POST", "update_score"));
    auto lines = game.LogLines();
    EXPECT_EQ(game.Screen(), "4-Library");
    // The typed password, the token from the sign-up and the server's API token have all been in
    // use by now, and none of them may show up in the log.
    EXPECT_FALSE(Mentions(lines, PASSWORD));
    EXPECT_FALSE(Mentions(lines, token));
    EXPECT_FALSE(Mentions(lines, ServerProcess::API_TOKEN));
}

// The account is made on the game's own screen, because that road leads into the tutorial; the
// login of an existing account in the test above goes to the main menu.
TEST_F(ServerFlows, ANewAccountPlaysTheWholeTutorialAndLandsOnTheMainMenu) {
    const std::string email = NewEmail();
    Game game(gameDir.Path());
    game.Load("1-Title");
    game.Tap("CreateAccountButton");
    ASSERT_EQ(game.Screen(), "2b-Create Account");
    game.Type("Email", email);
    game.Type("Password", PASSWORD);
    game.Tap("CreateButton");
    game.Idle();
    ASSERT_EQ(game.Screen(), "3b-Tutorial") << ::testing::PrintToString(game.LogLines());
    EXPECT_FALSE(game.Pref("auth_token").empty());
    // Empties the list, so that the check near the end covers the tutorial from its first popup
    // on.
    game.Requests();
    // A popup can be missing or be present but inactive, and both count as not shown. Where a
    // popup has to be gone altogether, the test asks for IsNull instead.
    auto shown = [&game](const std::string& popup) {
        kf::Value o = game.Inspect(popup);
        return !o.IsNull() && o.Find("active")->AsBool();
    };
    // Finds a block by the text on it and gives the first match. The fallback is no sprite's name,
    // so a missing block fails the comparison with a readable message.
    auto sprite = [&game](const std::string& text) {
        kf::Value r = Game::Op("inspect");
        r.Set("tag", "Block");
        kf::Value answer = game.Ask(r);
        for (const auto& o : answer.Find("objects")->Items())
            if (const kf::Value* t = o.Find("text"); t && t->AsString() == text)
                return o.Find("sprite")->AsString();
        return std::string("<no block>");
    };
    ASSERT_TRUE(shown("PopUp1"));

    game.Tap("PopUp1/Button");
    // Popup 2 gets three seconds of game time to appear, while popup 3 has to be up right after
    // the tap.
    game.Step(3.0);
    ASSERT_TRUE(shown("PopUp2"));
    game.Tap("PopUp2/Button");
    ASSERT_TRUE(shown("PopUp3"));
    // This entry has to replace popup 3 with popup 6 and leave the ご block with the lightning
    // sprite, ready for the longer word below.
    e2e::Spell(*game.driver, {"た", "み"});
    EXPECT_TRUE(shown("PopUp6"));
    EXPECT_FALSE(shown("PopUp3"));
    EXPECT_EQ(sprite("ご"), "Sprites/BlockLightning");
    e2e::Spell(*game.driver, {"に", "ほ", "ん", "ご"});
    EXPECT_TRUE(game.Inspect("PopUp6").IsNull()) << "the hint is gone for good";
    game.Step(3.0);
    ASSERT_TRUE(shown("PopUp4"));
    // One block can carry two characters, so the helper compares the whole text and not a single
    // kana.
    EXPECT_EQ(sprite("じゃ"), "Sprites/Block");
    game.Tap("PopUp4/Button");
    ASSERT_TRUE(shown("PopUp5"));
    EXPECT_TRUE(game.Requests().empty()) << "the tutorial plays offline";
    game.Tap("PopUp5/Button");
    EXPECT_EQ(game.Screen(), "3-Main Menu");
}

TEST_F(ServerFlows, AGroupsNewBestIsSavedAndReadBackAndATieIsNot) {
    const std::string token = NewPlayer(NewEmail());
    Game game(gameDir.Path());
    // Stands in for the login screen, which other tests go through: the game finds the token in
    // its preferences.
    game.engine.Prefs().SetString("auth_token", token);
    game.Load("3-Main Menu");
    game.Tap("LibraryButton");
    game.Idle();
    auto decks = JsonHelper::FromJson<DeckDetail>(ResponseDetails::decksJSON);
    ASSERT_TRUE(decks && !decks->empty()) << ResponseDetails::decksJSON;
    // Deck, subdeck and groups are opened through the game's own calls and not by tapping rows, as
    // this test is about scores; the library test below takes the road over the tiles.
    LevelManager::levelManager->LoadDeck(decks->front());
    game.Idle();
    auto subdecks = JsonHelper::FromJson<SubdeckDetail>(ResponseDetails::subdecksJSON);
    ASSERT_TRUE(subdecks && !subdecks->empty()) << ResponseDetails::subdecksJSON;
    const int subdeckId = subdecks->front().id;
    ResponseDetails::selectedSubdeckID = subdeckId;
    int shownFor = 0;
    // The callback writes to a local variable, so Idle has to let the routine finish before
    // shownFor is read.
    LevelManager::levelManager->StartRoutine(
        APICalls::item->GetSubdeckGroups(subdeckId, [&shownFor](int id) { shownFor = id; }));
    game.Idle();
    EXPECT_EQ(shownFor, subdeckId);
    auto groups = JsonHelper::FromJson<GroupDetail>(ResponseDetails::groupsJSON);
    // Two groups are needed: the first is given a new best, the second still has to stand at 0 for
    // the tie.
    ASSERT_TRUE(groups && groups->size() >= 2) << ResponseDetails::groupsJSON;

    // What a group tile leaves before it opens the game.
    auto playGroup = [&](const GroupDetail& group) {
        ResponseDetails::selectedGroupID = group.id;
        ResponseDetails::groupSelected = true;
        // The score the new game has to beat, 0 for a group not played yet.
        ResponseDetails::groupScore = group.score;
        game.Load("6-Game");
        game.Tap("Challenge Button");
        game.Idle();
        ASSERT_FALSE(game.Inspect("AI(Clone)").IsNull());
        // Drops the request for the words, so that later checks see what the game sends from here
        // on.
        game.Requests();
    };

    const GroupDetail first = groups->at(0);
    playGroup(first);
    game.Step(25.0);
    ASSERT_TRUE(game.SpellAWord());
    game.PlayToGameOver();
    const int score = game.Score();
    ASSERT_GT(score, 0);
    EXPECT_EQ(game.Text("GameOverOverlay(Clone)/HighScore(Clone)/Value"), std::to_string(score));
    game.Idle();
    EXPECT_TRUE(Sent(game.Requests(), "POST", "/game/groups/" + std::to_string(first.id) + "/update_score"));
    // The new best is checked in three places: on the overlay, in the request and here, read back
    // from the server, which shows that it was stored.
    EXPECT_EQ(Groups(token, subdeckId)[0].value("score", -1), score);
    // The choice of a group lasts for one game, which is why playGroup sets it again for the
    // second.
    EXPECT_FALSE(ResponseDetails::groupSelected);

    // A game that only equals the best is no new best.
    const GroupDetail second = groups->at(1);
    // The tie rests on this: no word is spelled in the next game, so it ends at 0 against a stored
    // best of 0.
    ASSERT_EQ(second.score, 0);
    playGroup(second);
    game.PlayToGameOver();
    ASSERT_EQ(game.Score(), 0);
    EXPECT_TRUE(game.Inspect("GameOverOverlay(Clone)/HighScore(Clone)").IsNull());
    game.Idle();
    EXPECT_FALSE(Sent(game.Requests(), "POST", "update_score"));
    // A missing score would read as -1, so 0 means that the server really lists it unchanged.
    EXPECT_EQ(Groups(token, subdeckId)[1].value("score", -1), 0);
    EXPECT_TRUE(game.LogLines().empty());
}

TEST_F(ServerFlows, AnEndedLoginSendsThePlayerToTheTitleWithTheTokenKept) {
    const std::string email = NewEmail();
    // The returned token is not needed, as the game gets its own through the login screen.
    NewPlayer(email);
    Game game(gameDir.Path());
    game.LogIn(email, PASSWORD);
    ASSERT_EQ(game.Screen(), "3-Main Menu");
    const std::string token = game.Pref("auth_token");
    // The operator sets a new password, which ends every login of the player.
    auto passwd = server->Command({"passwd", "--email", email}, "another password 9\n");
    ASSERT_EQ(passwd.exitCode, 0) << passwd.err;
    // The profile request is the first to carry the ended token; the server's refusal of it is
    // what sends the game to the title.
    game.Tap("ProfileButton");
    game.Idle();
    EXPECT_EQ(game.Screen(), "1-Title");
    EXPECT_EQ(game.Pref("auth_token"), token);
    // The next start checks that token and lands on the title too.
    game.Load("0-Preload");
    game.Idle();
    EXPECT_EQ(game.Screen(), "1-Title");
}

TEST_F(ServerFlows, AServerStoppedMidFlowGivesTheConnectionPopupAndTheButtonsBack) {
    kf::test::TempDir ownDir;
    // A server of its own, because stopping the shared one would take it away from the tests that
    // follow.
    ServerProcess own(ownDir.Path());
    ASSERT_TRUE(own.Start()) << own.Log();
    PointAt(own);
    Game game(gameDir.Path());
    const std::string email = NewEmail();
    // The suite's client talks to the shared server, so the account is made through one that is
    // pointed at this server.
    HttpsClient(BaseUrl(own), CaFile(own))
        .PostForm("/game/new_account", {{"email", email}, {"password", PASSWORD}});
    game.LogIn(email, PASSWORD);
    ASSERT_EQ(game.Screen(), "3-Main Menu");

    // Stopped after the login, so that the library's request is the first to find no server.
    own.Stop();
    game.Tap("LibraryButton");
    game.Idle();
    EXPECT_EQ(game.Screen(), "3-Main Menu");
    EXPECT_EQ(game.Text("ErrorPopup(Clone)/ErrorMessage"),
              "An error occured while trying to connect. Please try again later.");
    // The time-out tests below expect the same code. It marks a request that got no answer and is
    // not an HTTP status.
    EXPECT_EQ(game.Text("ErrorPopup(Clone)/ErrorCode"), "Error Code: 1000");
    EXPECT_EQ(game.Text("ErrorPopup(Clone)/Button"), "Retry");
    // Buttons can be locked while a request runs, as the login button is in the time-out test
    // below, so a failure has to release them or the player would be stuck on the menu.
    EXPECT_TRUE(game.Interactable("LibraryButton"));
    EXPECT_TRUE(game.Interactable("ProfileButton"));
    game.Tap("ErrorPopup(Clone)/Button");
    game.Step(0.1);
    EXPECT_TRUE(game.Inspect("ErrorPopup(Clone)").IsNull());
}

// What the server lists for `path`: each entry's `member` in order.
std::vector<std::string> Listed(HttpsClient& client, const std::string& path, const std::string& token,
                                const char* member) {
    std::vector<std::string> values;
    // Held in a named variable because the loop walks a reference into it. The value is const, so
    // a missing key is not added as null: data and the member have to be there. Strings are
    // returned bare and other values as their JSON text, so a count of 12 becomes 12.
    const nlohmann::json answer = client.Get(path, token.c_str()).Json();
    for (const auto& entry : answer["data"])
        values.push_back(entry[member].is_string() ? entry[member].get<std::string>() : entry[member].dump());
    return values;
}

// Follows one group over the screens a player uses: from the library to its tile, through a game
// with a new best, and back to the same tile. Server lists read along the way give the expected
// values.
TEST_F(ServerFlows, LibraryToADeckToAGroupGameWithANewBestAndBackToTheTileShowingIt) {
    const std::string token = NewPlayer(NewEmail());
    Game game(gameDir.Path());
    game.engine.Prefs().SetString("auth_token", token);
    game.Load("3-Main Menu");
    game.Tap("LibraryButton");
    game.Idle();
    ASSERT_EQ(game.Screen(), "4-Library");
    // Every deck of the server's library, with its word count, and every cover arrived.
    const auto names = Listed(*client, "/game/userdecks.json?page=1", token, "name");
    // A new account starts with four decks. The fixed number also keeps two empty lists from
    // passing as equal below.
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(game.Texts("DeckRow(Clone)/Title"), names);
    // The expected text includes the bold marks around the number, as the label's text is compared
    // with its marks.
    std::vector<std::string> counts;
    for (const auto& c : Listed(*client, "/game/userdecks.json?page=1", token, "count"))
        counts.push_back("<b>" + c + "</b> words");
    EXPECT_EQ(game.Texts("DeckRow(Clone)/WordCount"), counts);
    game.Idle();  // the covers, asked for once the list is up
    for (const auto& cover : game.InspectAll("DeckRow(Clone)/Cover"))
        EXPECT_TRUE(cover.Find("components")->Find("Image")->Find("downloaded")->AsBool());

    // Several rows share this name and the tap takes the first, which is why names[0] is the
    // expected title.
    game.Tap("DeckRow(Clone)");
    game.Idle();
    ASSERT_EQ(game.Screen(), "4a-Deck");
    EXPECT_EQ(game.Text("DeckTitle"), names[0]);
    game.Tap("SubdeckRow(Clone)");
    game.Idle();
    ASSERT_TRUE(game.Inspect("MenuOverlay").Find("active")->AsBool());
    // A fresh device: the tips come with the first overlay.
    game.Tap("GroupTips(Clone)/DismissButton");
    game.Step(0.1);
    EXPECT_TRUE(game.Inspect("GroupTips(Clone)").IsNull());
    // Set by the tap on the subdeck row; the test above had to set it by hand.
    const int subdeckId = ResponseDetails::selectedSubdeckID;
    const auto groups = Groups(token, subdeckId);
    ASSERT_EQ(game.InspectAll("GroupTile(Clone)").size(), groups.size());
    // The first entry is taken to be the group behind the first tile. The check of the words
    // request below confirms it, since that url carries this id.
    const int groupId = groups[0].value("id", 0);

    game.Tap("GroupTile(Clone)");
    ASSERT_EQ(game.Screen(), "6-Game");
    game.Tap("Challenge Button");
    game.Idle();
    EXPECT_TRUE(Sent(game.Requests(), "GET", "/game/groups/" + std::to_string(groupId) + "/words.json"));
    game.Step(25.0);
    ASSERT_TRUE(game.SpellAWord());
    game.PlayToGameOver();
    const int score = game.Score();
    EXPECT_EQ(game.Text("GameOverOverlay(Clone)/HighScore(Clone)/Value"), std::to_string(score));
    game.Idle();

    game.Tap("GameOverOverlay(Clone)/GOLibraryBtn");
    game.Idle();
    ASSERT_EQ(game.Screen(), "4-Library");
    game.Tap("DeckRow(Clone)");
    game.Idle();
    game.Tap("SubdeckRow(Clone)");
    game.Idle();
    // The first tile is the group just played, so it now has to show the score of that game.
    EXPECT_EQ(game.Text("GroupTile(Clone)/Score"), std::to_string(score));
    EXPECT_TRUE(game.Inspect("GroupTips(Clone)").IsNull()) << "the tips show once";

    // The whole subdeck, from the overlay's Play.
    game.Tap("Play");
    ASSERT_EQ(game.Screen(), "6-Game");
    // The words have to be asked for once a mode is chosen, so the requests up to here are
    // dropped.
    game.Requests();
    game.Tap("Study Button");
    game.Idle();
    EXPECT_TRUE(Sent(game.Requests(), "GET", "/game/subdecks/" + std::to_string(subdeckId) + "/words.json"));
    EXPECT_FALSE(game.Inspect("AI(Clone)").IsNull());
    EXPECT_TRUE(game.LogLines().empty());
}

TEST_F(ServerFlows, CatalogueByCategoryAndBySearchToADeckAndBackToTheSameResults) {
    const std::string token = NewPlayer(NewEmail());
    // A deck whose name holds the characters a search must carry as one value.
    kf::test::TempDir csvDir;
    const auto csv = csvDir.Path() / "tea.csv";
    // The stream is a temporary object, so the file is written and closed when this statement
    // ends, before the import reads it.
    std::ofstream(csv)
        << "subdeck,group,meaning,kana,kanji\nDrinks,1,tea,おちゃ,お茶\nDrinks,1,water,みず,水\n";
    // The import runs as a command of its own while the server is up, and the search below expects
    // the running server to find the new deck.
    auto imported = server->Command(
        {"import", "--deck", "Tea & Cake Time", "--type", "Books", "--categories", "Food", csv.string()});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;

    Game game(gameDir.Path());
    game.engine.Prefs().SetString("auth_token", token);
    game.Load("3-Main Menu");
    game.Tap("CatalogueButton");
    ASSERT_EQ(game.Screen(), "5-Catalogue");
    game.Tap("BrowseMusic");
    game.Idle();
    ASSERT_EQ(game.Screen(), "5c-Shop Results");
    EXPECT_EQ(game.Text("Title"), "Music");
    const auto music = Listed(*client, "/game/decks.json?categories=Music&page=1", token, "name");
    // Without this, an empty list on both sides would pass the comparison below.
    ASSERT_FALSE(music.empty());
    EXPECT_EQ(game.Texts("ShopDeckRow(Clone)/Title"), music);

    game.Tap("ShopDeckRow(Clone)");
    game.Idle();
    ASSERT_EQ(game.Screen(), "5d-Shop Deck");
    EXPECT_EQ(game.Text("DeckTitle"), music[0]);
    EXPECT_FALSE(game.InspectAll("ShopSubdeckRow(Clone)").empty());
    // Emptied before going back, so the check below proves that the results are asked for again
    // and with the same category and page.
    game.Requests();
    // The control of the deck screen has a space in its name; the one on the results screens,
    // tapped further down, has none.
    game.Tap("Back Button");
    game.Idle();
    EXPECT_EQ(game.Screen(), "5c-Shop Results");
    EXPECT_TRUE(Sent(game.Requests(), "GET", "/game/decks.json?categories=Music&page=1"));
    EXPECT_EQ(game.Texts("ShopDeckRow(Clone)/Title"), music);

    // A search: switch one category off, then look for the text with "&" and spaces.
    game.Tap("BackButton");
    ASSERT_EQ(game.Screen(), "5-Catalogue");
    // This is the switch for the category, not the BrowseMusic button used above. The categories
    // start switched on, so the query below lists the six that remain.
    game.Tap("Music");
    game.Type("SearchQuery", "tea & cake");
    game.Tap("SearchButton");
    game.Idle();
    ASSERT_EQ(game.Screen(), "5c-Search Results");
    // The commas between categories travel as %2C, the spaces of the search text as %20 and its
    // ampersand as %26. A bare ampersand would end the search value after "tea " and begin another
    // parameter.
    EXPECT_TRUE(Sent(game.Requests(), "GET",
                     "/game/decks.json?categories=Basics%2CBeginner%2CFood%2CBooks%2CVideo%2CGames"
                     "&search=tea%20%26%20cake&page=1"));
    EXPECT_EQ(game.Text("Title"), "tea & cake");
    // The typed text is in lower case and shorter than the name, so the search has to ignore case
    // and match part of a name.
    EXPECT_EQ(game.Texts("ShopDeckRow(Clone)/Title"), std::vector<std::string>{"Tea & Cake Time"});
    game.Tap("ShopDeckRow(Clone)");
    game.Idle();
    ASSERT_EQ(game.Screen(), "5d-Shop Deck");
    game.Tap("Back Button");
    game.Idle();
    EXPECT_EQ(game.Screen(), "5c-Search Results");
    EXPECT_EQ(game.Texts("ShopDeckRow(Clone)/Title"), std::vector<std::string>{"Tea & Cake Time"});

    // Nothing found.
    game.Tap("BackButton");
    game.Type("SearchQuery", "no deck is called this");
    game.Tap("SearchButton");
    game.Idle();
    EXPECT_EQ(game.Text("ResultsText"), "Sorry, no results found.");
    EXPECT_TRUE(game.InspectAll("ShopDeckRow(Clone)").empty());
    EXPECT_TRUE(game.LogLines().empty());
}

TEST_F(ServerFlows, ACatalogueDeckAddedFromItsScreenIsInTheLibraryAndAddingAgainChangesNothing) {
    const std::string token = NewPlayer(NewEmail());
    // The library before the add, read from the server; the later checks measure against it.
    const auto starter = Listed(*client, "/game/userdecks.json?page=1", token, "name");
    ASSERT_EQ(starter.size(), 4u);
    // The test needs a deck that a new account does not have yet.
    ASSERT_EQ(std::count(starter.begin(), starter.end(), "On Stage"), 0) << "a catalogue-only deck";
    Game game(gameDir.Path());
    game.engine.Prefs().SetString("auth_token", token);
    // Starts again from the main menu on each use, so the second visit builds its screens anew
    // after the add.
    const auto openOnStage = [&] {
        game.Load("3-Main Menu");
        game.Tap("CatalogueButton");
        game.Type("SearchQuery", "On Stage");
        game.Tap("SearchButton");
        game.Idle();
        // Exactly one result, so the tap on the first row is sure to open this deck.
        ASSERT_EQ(game.Texts("ShopDeckRow(Clone)/Title"), std::vector<std::string>{"On Stage"});
        game.Tap("ShopDeckRow(Clone)");
        game.Idle();
        ASSERT_EQ(game.Screen(), "5d-Shop Deck");
        game.Idle();  // the library check and the cover, asked for once the screen is up
    };
    // The button and the label are both expected to exist, and their active flags tell which one
    // the player sees.
    const auto shown = [&](const char* part) {
        return game.Inspect(std::string("AddToLibrary/") + part).Find("active")->AsBool();
    };

    openOnStage();
    // A failed ASSERT inside the lambda leaves just the lambda, so the test has to stop itself
    // here.
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(shown("AddButton"));
    EXPECT_FALSE(shown("InLibrary"));
    EXPECT_EQ(game.Text("AddToLibrary/AddButton"), "Add to library");
    game.Requests();
    game.Tap("AddToLibrary/AddButton");
    game.Idle();
    EXPECT_TRUE(
        Sent(game.Requests(), "POST", "/game/userdecks/" + std::to_string(ResponseDetails::selectedDeckID)));
    // The button gives way to the label on the same screen, without the deck being opened again.
    EXPECT_FALSE(shown("AddButton"));
    EXPECT_TRUE(shown("InLibrary"));
    EXPECT_TRUE(game.Inspect("ErrorPopup(Clone)").IsNull());

    // The library, as the server lists it and as the game shows it, now holds the deck.
    const auto library = Listed(*client, "/game/userdecks.json?page=1", token, "name");
    // The size and the count together show that one entry was added and that it is this deck: four
    // decks become five.
    EXPECT_EQ(library.size(), starter.size() + 1);
    EXPECT_EQ(std::count(library.begin(), library.end(), "On Stage"), 1);
    game.Load("3-Main Menu");
    game.Tap("LibraryButton");
    game.Idle();
    ASSERT_EQ(game.Screen(), "4-Library");
    EXPECT_EQ(game.Texts("DeckRow(Clone)/Title"), library);

    // Opened again, the deck shows as in the library; the same add once more changes nothing.
    openOnStage();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(shown("AddButton"));
    EXPECT_TRUE(shown("InLibrary"));
    bool added = false;
    // The button is hidden now, so the add is called directly. The callback has to run this time
    // too: adding a deck that is already there counts as a success, not as an error.
    LevelManager::levelManager->AddShopDeckToLibrary([&added] { added = true; });
    game.Idle();
    EXPECT_TRUE(added);
    EXPECT_TRUE(game.Inspect("ErrorPopup(Clone)").IsNull());
    EXPECT_EQ(Listed(*client, "/game/userdecks.json?page=1", token, "name"), library);
    // Four starter decks and the added one. The profile's own count has to agree with the list.
    EXPECT_EQ(client->Get("/game/profile.json", token.c_str()).Json().value("decks", 0), 5);
    EXPECT_TRUE(game.LogLines().empty());
}

// Listens but never accepts: the connection is made and then nothing is ever answered.
class SilentListener {
  public:
    // The port stays 0 when binding or listening fails, and the tests check for that before they
    // use it.
    SilentListener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port is left at 0, which asks the system for a free one; getsockname then reads back
        // which one it gave.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The system completes connections that wait in the listen queue even though accept is
        // never called. The game therefore connects, but its TLS handshake gets no reply.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) return;
        socklen_t length = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
        port = ntohs(addr.sin_port);
    }
    ~SilentListener() { ::close(fd); }
    int port = 0;

  private:
    int fd = -1;
};

TEST_F(ServerFlows, AServerThatNeverAnswersEndsInThePopupAfterTheTimeOut) {
    SilentListener silent;
    ASSERT_GT(silent.port, 0);
    kf::BuildSettings::Set("domain_url", "https://127.0.0.1:" + std::to_string(silent.port));
    // Set before the game is made. With these short limits a request fails well within the 10
    // given to Idle below.
    kf::BuildSettings::Set("http_connect_timeout", "1");
    kf::BuildSettings::Set("http_total_timeout", "1.5");
    Game game(gameDir.Path());
    // The start-up check gives up quietly.
    game.Load("0-Preload");
    game.Idle(10.0);
    EXPECT_EQ(game.Screen(), "1-Title");

    game.Load("2a-Login");
    game.Type("Email", "someone@school.example");
    game.Type("Password", PASSWORD);
    game.Tap("LoginButton");
    // Locked while the request runs, so a second tap cannot send the login again.
    EXPECT_FALSE(game.Interactable("LoginButton"));
    game.Idle(10.0);
    EXPECT_EQ(game.Text("ErrorPopup(Clone)/ErrorCode"), "Error Code: 1000");
    EXPECT_EQ(game.Text("ErrorPopup(Clone)/Button"), "Retry");
    EXPECT_TRUE(game.Interactable("LoginButton"));
    // The loader object stays on the screen after the wait, so its showing flag is read and not
    // whether it exists.
    EXPECT_EQ(game.Inspect("Loader").Find("components")->Find("Loader")->Find("showing")->AsBool(), false);
}

// With the game's own time-outs, a server that never answers would hold the login screen, its
// back control and Escape included, for 30 seconds: after 10 the player stops waiting by Escape.
TEST_F(ServerFlows, AServerThatNeverAnswersCanBeLeftByEscapeOnceTheOfferShows) {
    SilentListener silent;
    ASSERT_GT(silent.port, 0);
    kf::BuildSettings::Set("domain_url", "https://127.0.0.1:" + std::to_string(silent.port));
    kf::BuildSettings::Set("http_connect_timeout", "10");
    kf::BuildSettings::Set("http_total_timeout", "30");
    Game game(gameDir.Path());
    game.Load("2a-Login");
    game.Type("Email", "someone@school.example");
    game.Type("Password", PASSWORD);
    game.Tap("LoginButton");
    // The two steps look just before the offer is due and at the moment it is due: with an offer
    // after 10 seconds, at 9.5 and at 10.
    game.Step(APICalls::STOP_OFFER_SECONDS - 0.5);
    EXPECT_TRUE(game.Inspect("WaitPopup(Clone)").IsNull());
    EXPECT_FALSE(game.Interactable("BackButton"));
    game.Step(0.5);
    ASSERT_FALSE(game.Inspect("WaitPopup(Clone)").IsNull());

    kf::Value key = Game::Op("key");
    key.Set("key", "escape");
    game.Ask(key);
    game.Step(0.1);
    EXPECT_TRUE(game.Inspect("WaitPopup(Clone)").IsNull());
    // Stopping by hand gives the same code as a lost connection, so the detail text is what tells
    // the two apart.
    EXPECT_EQ(game.Text("ErrorPopup(Clone)/ErrorCode"), "Error Code: 1000");
    EXPECT_EQ(game.Text("ErrorPopup(Clone)/ErrorDetail"), APICalls::STOPPED_DETAIL);
    EXPECT_TRUE(game.Interactable("LoginButton"));
    EXPECT_TRUE(game.Interactable("BackButton"));
    EXPECT_EQ(game.Screen(), "2a-Login");
    game.Idle(1.0);  // nothing is left in flight: the stopped request was cancelled
}

}  // namespace
