// The endpoints as the game calls them and reads them.
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>

#include "ServerFixture.h"

namespace kanafall::test {
namespace {

using nlohmann::json;

// What the API tests read answers with; no member depends on the store.
class ApiChecks : public ServerFixture {
  protected:
    json List(const std::string& path, const std::string& token) {
        auto answer = client->Get(path, token.c_str());
        EXPECT_EQ(answer.http, 200) << path;
        auto body = answer.Json();
        EXPECT_TRUE(body.is_object()) << path << ": " << answer.body;
        return body;
    }
    static bool Succeeded(const json& envelope) {
        return envelope.contains("auth") && envelope["auth"].value("success", false) &&
               envelope.contains("data") && envelope["data"].is_array();
    }
};

// Every API test runs on each store, with the same answers.
template <typename Store>
class ServerApiTest : public ApiChecks {
  public:
    static void SetUpTestSuite() { ServerFixtureOn<Store>::SetUpTestSuite(); }
};
using Stores = ::testing::Types<OnSqlite, OnPostgres>;
TYPED_TEST_SUITE(ServerApiTest, Stores, StoreName);

TYPED_TEST(ServerApiTest, AccountCreationLoginAndTokenCheck) {
    std::string email;
    std::string created = this->NewPlayer(&email, "pa\"ss\\word 1");
    EXPECT_GE(created.size(), 22u);  // at least 128 bits

    auto check = this->client->Get("/game/check_token.json", created.c_str()).Json();
    EXPECT_EQ(check.value("success", false), true);

    // The password's quote and backslash travel inside the JSON string and still match.
    auto login = this->client->Login(email, "pa\"ss\\word 1", this->AppHeader());
    EXPECT_EQ(login.http, 200);
    auto record = login.Json();
    ASSERT_EQ(record.value("success", false), true) << login.body;
    std::string loggedIn = record.value("auth_token", "");
    EXPECT_FALSE(loggedIn.empty());
    EXPECT_NE(loggedIn, created) << "every login gets a new token";
    EXPECT_EQ(this->client->Get("/game/check_token.json", loggedIn.c_str()).Json().value("success", false),
              true);
    EXPECT_EQ(this->client->Get("/game/check_token.json", created.c_str()).Json().value("success", false),
              true);

    auto profile = this->client->Get("/game/profile.json", loggedIn.c_str()).Json();
    EXPECT_EQ(profile.value("success", false), true);
    EXPECT_EQ(profile.value("decks", -1), ServerFixture::STARTER_DECKS);
    EXPECT_EQ(profile.value("words", -1), ServerFixture::STARTER_WORDS);
}

TYPED_TEST(ServerApiTest, AccountCreationRefusalsAnswer2010) {
    std::string taken;
    this->NewPlayer(&taken);
    std::string upperTaken = taken;
    for (auto& c : upperTaken)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        std::string email, password, why;
    };
    for (const auto& c :
         std::vector<Case>{{taken, "long enough 1", "e-mail taken"},
                           {upperTaken, "long enough 1", "e-mail taken in other case"},
                           {"not-an-address", "long enough 1", "no @"},
                           {"a@b", "long enough 1", "no dotted domain"},
                           {"a b@c.de", "long enough 1", "space"},
                           {"", "long enough 1", "empty e-mail"},
                           {"fresh.short@school.example", "short", "password too short"},
                           {"fresh.long@school.example", std::string(129, 'x'), "too long"}}) {
        auto answer =
            this->client->PostForm("/game/new_account", {{"email", c.email}, {"password", c.password}});
        EXPECT_EQ(answer.http, 200) << c.why;
        auto body = answer.Json();
        EXPECT_EQ(body.value("success", true), false) << c.why;
        EXPECT_EQ(body.value("error", ""), "2010") << c.why;
        EXPECT_FALSE(body.contains("auth_token")) << c.why;
    }
}

TYPED_TEST(ServerApiTest, LoginFailures) {
    std::string email;
    this->NewPlayer(&email, "the right one");
    auto wrongPassword = this->client->Login(email, "the wrong one", this->AppHeader()).Json();
    EXPECT_EQ(wrongPassword.value("success", true), false);
    EXPECT_EQ(wrongPassword.value("error", ""), "2000");
    auto unknown = this->client->Login("nobody@school.example", "the right one", this->AppHeader()).Json();
    EXPECT_EQ(unknown.value("error", ""), "2000");
    EXPECT_FALSE(unknown.contains("auth_token"));

    // Without the app token the login is refused whatever the password; not with 401, which would
    // send the player to the title screen without a word.
    for (const std::string& header : {std::string(), std::string(ServerProcess::API_TOKEN),
                                      std::string("Bearer 00000000-0000-0000-0000-000000000000")}) {
        auto refused = this->client->Login(email, "the right one", header).Json();
        EXPECT_EQ(refused.value("success", true), false) << header;
        EXPECT_EQ(refused.value("error", ""), "2001") << header;
        EXPECT_NE(refused.value("status", 0), 401);
        EXPECT_FALSE(refused.contains("auth_token"));
    }

    std::string notJson = "email=" + email;
    auto malformed = this->client->Request(
        "POST", this->client->Base() + "/game/login_api_user.json",
        {"Content-Type: application/json", "HTTP_AUTHORIZATION: " + this->AppHeader()}, &notJson);
    EXPECT_EQ(malformed.http, 400);
    EXPECT_EQ(malformed.Json().value("success", true), false);
}

TYPED_TEST(ServerApiTest, LoginTakesTheAppTokenUnderEitherHeaderName) {
    std::string email;
    this->NewPlayer(&email, "the right one");
    std::string body = json{{"email", email}, {"password", "the right one"}}.dump();
    std::string app = this->AppHeader();
    struct Case {
        std::vector<std::string> headers;
        bool accepted;
    };
    for (const auto& c : std::vector<Case>{
             {{"HTTP_AUTHORIZATION: " + app}, true},
             {{"http_authorization: " + app}, true},
             // proxies and some HTTP stacks drop header names with an underscore
             {{"Authorization: " + app}, true},
             {{"Authorization: " + std::string(ServerProcess::API_TOKEN)}, false},
             {{"Authorization: Bearer 00000000-0000-0000-0000-000000000000"}, false},
         }) {
        std::vector<std::string> headers = c.headers;
        headers.push_back("Content-Type: application/json");
        auto answer =
            this->client->Request("POST", this->client->Base() + "/game/login_api_user.json", headers, &body);
        auto record = answer.Json();
        EXPECT_EQ(record.value("success", !c.accepted), c.accepted) << c.headers[0] << ": " << answer.body;
        EXPECT_EQ(record.value("error", "x"), c.accepted ? "" : "2001") << c.headers[0];
        EXPECT_EQ(record.contains("auth_token"), c.accepted) << c.headers[0];
    }
}

TYPED_TEST(ServerApiTest, FormBodiesAreReadHoweverTheyAreEncoded) {
    // Forms as HTTP libraries send them: %20 or "+" for a space, multipart, or URL-encoded with no
    // Content-Type at all. The password keeps its space and its plus sign; the address loses the
    // space a phone keyboard leaves after it.
    enum class Encoding { Percent, Plus, Multipart, NoContentType };
    auto post = [this](Encoding how, const std::string& path,
                       const std::map<std::string, std::string>& fields, const char* token = nullptr) {
        if (how == Encoding::Percent) return this->client->PostForm(path, fields, token);
        if (how == Encoding::Multipart) return this->client->PostMultipart(path, fields, token);
        std::string body;
        for (const auto& [name, value] : fields) {
            // "%20" becomes "+", copied across rather than replaced in place: GCC 12's optimiser
            // reports a false overlap (-Wrestrict) in std::string::replace.
            std::string percent = HttpsClient::Escape(value), escaped;
            for (std::size_t i = 0; i < percent.size(); ++i) {
                bool space = percent.compare(i, 3, "%20") == 0;
                escaped += space ? '+' : percent[i];
                if (space) i += 2;
            }
            body += (body.empty() ? "" : "&") + name + "=" + escaped;
        }
        std::vector<std::string> headers = {
            how == Encoding::Plus ? "Content-Type: application/x-www-form-urlencoded" : "Content-Type:"};
        if (token != nullptr) headers.push_back(std::string("Authorization: ") + token);
        return this->client->Request("POST", this->client->Base() + path, headers, &body);
    };
    int n = 0;
    for (Encoding how : {Encoding::Percent, Encoding::Plus, Encoding::Multipart, Encoding::NoContentType}) {
        std::string what = "encoding " + std::to_string(n);
        std::string email =
            "form" + std::to_string(n++) + "." + std::to_string(::getpid()) + "@school.example";
        const std::string password = "two words + more";
        auto created =
            post(how, "/game/new_account", {{"email", email + " "}, {"password", password}}).Json();
        ASSERT_EQ(created.value("success", false), true) << what << ": " << created.dump();
        std::string token = created.value("auth_token", "");

        auto login = this->client->Login(email, password, this->AppHeader()).Json();
        EXPECT_EQ(login.value("success", false), true) << what << ": " << login.dump();
        EXPECT_EQ(this->client->Login(" " + email + "\t", password, this->AppHeader())
                      .Json()
                      .value("success", false),
                  true)
            << what;

        auto reset = post(how, "/game/forgotten", {{"email", email}}).Json();
        EXPECT_EQ(reset.value("success", false), true) << what;
        EXPECT_EQ(reset.value("error", "x"), "") << what;

        auto decks = this->List("/game/userdecks.json?page=1", token);
        auto subdecks =
            this->List("/game/userdecks/" + std::to_string(decks["data"][0].value("id", 0)) + ".json", token);
        std::string groupsPath =
            "/game/subdecks/" + std::to_string(subdecks["data"][0].value("id", 0)) + "/groups.json";
        int group = this->List(groupsPath, token)["data"][0].value("id", 0);
        auto saved = post(how, "/game/groups/" + std::to_string(group) + "/update_score", {{"score", "250"}},
                          token.c_str())
                         .Json();
        EXPECT_EQ(saved.value("success", false), true) << what << ": " << saved.dump();
        EXPECT_EQ(this->List(groupsPath, token)["data"][0].value("score", 0), 250) << what;

        // The zone is read from the form too: a wrong one is refused, a right one taken.
        EXPECT_EQ(post(how, "/game/played", {{"utc_offset", "Asia/Tokyo"}}, token.c_str()).http, 400) << what;
        auto played = post(how, "/game/played", {{"utc_offset", "+540"}}, token.c_str()).Json();
        EXPECT_EQ(played.value("success", false), true) << what << ": " << played.dump();
    }
}

TYPED_TEST(ServerApiTest, FinishedGamesAndSavedScoresMakeTheProfilesStreak) {
    std::string token = this->NewPlayer();
    auto streak = [&] {
        return this->client->Get("/game/profile.json", token.c_str()).Json().value("streak", -1);
    };
    EXPECT_EQ(streak(), 0);

    auto anonymous = this->client->PostForm("/game/played", {{"utc_offset", "0"}});
    EXPECT_EQ(anonymous.http, 200);
    EXPECT_EQ(anonymous.Json().value("error", ""), "4010");
    EXPECT_EQ(this->client->PostForm("/game/played", {{"utc_offset", "-900"}}, token.c_str()).http, 400);
    EXPECT_EQ(streak(), 0);

    // A score save counts the day as well; a zone it cannot read costs the score nothing.
    auto decks = this->List("/game/userdecks.json?page=1", token);
    auto subdecks =
        this->List("/game/userdecks/" + std::to_string(decks["data"][0].value("id", 0)) + ".json", token);
    std::string groupsPath =
        "/game/subdecks/" + std::to_string(subdecks["data"][0].value("id", 0)) + "/groups.json";
    int group = this->List(groupsPath, token)["data"][0].value("id", 0);
    auto saved = this->client->PostForm("/game/groups/" + std::to_string(group) + "/update_score",
                                        {{"score", "40"}, {"utc_offset", "UTC+9"}}, token.c_str());
    EXPECT_EQ(saved.Json().value("success", false), true) << saved.body;
    EXPECT_EQ(this->List(groupsPath, token)["data"][0].value("score", 0), 40);
    EXPECT_EQ(streak(), 1);
}

TYPED_TEST(ServerApiTest, PasswordResetRevealsNoAccount) {
    std::string email;
    this->NewPlayer(&email);
    for (const std::string& address : {email, std::string("nobody.here@school.example")}) {
        auto body = this->client->PostForm("/game/forgotten", {{"email", address}}).Json();
        EXPECT_EQ(body.value("success", false), true) << address;
        EXPECT_EQ(body.value("error", "x"), "") << address;
    }
    auto bad = this->client->PostForm("/game/forgotten", {{"email", "no at sign"}}).Json();
    EXPECT_EQ(bad.value("success", true), false);
    EXPECT_EQ(bad.value("error", ""), "2020");
}

TYPED_TEST(ServerApiTest, LibraryToWordsAsTheGameWalksIt) {
    std::string token = this->NewPlayer();
    auto decks = this->List("/game/userdecks.json?page=1", token);
    ASSERT_TRUE(this->Succeeded(decks)) << decks.dump();
    ASSERT_EQ(decks["data"].size(), static_cast<size_t>(ServerFixture::STARTER_DECKS));
    std::set<std::string> types;
    for (const auto& deck : decks["data"]) {
        for (const char* member :
             {"id", "count", "name", "nativeName", "author", "type", "cover_url", "isSubdeck"}) {
            EXPECT_TRUE(deck.contains(member)) << member;
        }
        types.insert(deck.value("type", ""));
        EXPECT_GT(deck.value("count", 0), 0);
        std::string cover = deck.value("cover_url", "");
        EXPECT_EQ(cover.rfind("//127.0.0.1:" + std::to_string(this->server->Port()) + "/", 0), 0u) << cover;
    }
    EXPECT_TRUE(types.contains("Basics") && types.contains("Music") && types.contains("Books"));

    // The game fetches "https:" + cover_url with no token.
    auto cover =
        this->client->Request("GET", "https:" + decks["data"][0].value("cover_url", ""), {}, nullptr);
    EXPECT_EQ(cover.http, 200);
    EXPECT_EQ(cover.contentType, "image/png");
    EXPECT_EQ(cover.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));

    int deckId = decks["data"][0].value("id", 0);
    int deckCount = decks["data"][0].value("count", 0);
    auto subdecks = this->List("/game/userdecks/" + std::to_string(deckId) + ".json?page=1", token);
    ASSERT_TRUE(this->Succeeded(subdecks));
    ASSERT_GE(subdecks["data"].size(), 2u);
    int subdeckTotal = 0;
    for (const auto& s : subdecks["data"]) {
        EXPECT_FALSE(s.value("title", "").empty());
        subdeckTotal += s.value("word_count", 0);
    }
    EXPECT_EQ(subdeckTotal, deckCount);

    int subdeckId = subdecks["data"][0].value("id", 0);
    auto groups = this->List("/game/subdecks/" + std::to_string(subdeckId) + "/groups.json", token);
    ASSERT_TRUE(this->Succeeded(groups));
    ASSERT_GE(groups["data"].size(), 2u);
    int groupTotal = 0;
    for (const auto& g : groups["data"]) {
        EXPECT_EQ(g.value("score", -1), 0);
        EXPECT_EQ(g.value("word_count", 0), 10);
        groupTotal += g.value("word_count", 0);
    }
    EXPECT_EQ(groupTotal, subdecks["data"][0].value("word_count", 0));

    int groupId = groups["data"][0].value("id", 0);
    auto words = this->List("/game/groups/" + std::to_string(groupId) + "/words.json", token);
    ASSERT_TRUE(this->Succeeded(words));
    ASSERT_EQ(words["data"].size(), 10u);
    for (const auto& w : words["data"]) {
        for (const char* member : {"id", "meaning", "kana", "kanji"}) {
            EXPECT_FALSE(w.value(member, json()).is_null()) << member;
        }
        EXPECT_FALSE(w.value("kana", "").empty());
        EXPECT_FALSE(w.value("kanji", "").empty());
    }

    auto subdeckWords = this->List("/game/subdecks/" + std::to_string(subdeckId) + "/words.json", token);
    ASSERT_TRUE(this->Succeeded(subdeckWords));
    EXPECT_EQ(static_cast<int>(subdeckWords["data"].size()), groupTotal);
    EXPECT_EQ(subdeckWords["data"][0], words["data"][0]) << "a subdeck's words start with its first group";
}

TYPED_TEST(ServerApiTest, RandomWordsComeFromTheLibraryOnly) {
    std::string token = this->NewPlayer();
    std::set<int> libraryWords;
    auto decks = this->List("/game/userdecks.json?page=1", token);
    for (const auto& deck : decks["data"]) {
        auto subdecks = this->List("/game/userdecks/" + std::to_string(deck.value("id", 0)) + ".json", token);
        for (const auto& s : subdecks["data"]) {
            auto words =
                this->List("/game/subdecks/" + std::to_string(s.value("id", 0)) + "/words.json", token);
            for (const auto& w : words["data"])
                libraryWords.insert(w.value("id", 0));
        }
    }
    ASSERT_EQ(libraryWords.size(), static_cast<size_t>(ServerFixture::STARTER_WORDS));
    auto words = this->List("/game/words.json", token);
    ASSERT_TRUE(this->Succeeded(words));
    EXPECT_EQ(words["data"].size(), 40u);
    std::set<int> seen;
    for (const auto& w : words["data"]) {
        EXPECT_TRUE(libraryWords.contains(w.value("id", 0)));
        seen.insert(w.value("id", 0));
    }
    EXPECT_EQ(seen.size(), 40u) << "no word twice";
}

TYPED_TEST(ServerApiTest, CatalogueFiltersAndSearch) {
    std::string token = this->NewPlayer();
    auto names = [&](const std::string& query) {
        auto body = this->List("/game/decks.json?" + query + "&page=1", token);
        EXPECT_TRUE(this->Succeeded(body)) << query;
        std::set<std::string> result;
        for (const auto& d : body["data"])
            result.insert(d.value("name", ""));
        return result;
    };
    EXPECT_EQ(names("categories=").size(), static_cast<size_t>(ServerFixture::CATALOGUE_DECKS));
    EXPECT_EQ(names("categories=Music"), (std::set<std::string>{"Song Words", "On Stage"}));
    EXPECT_EQ(names("categories=" + HttpsClient::Escape("music,Books")),
              (std::set<std::string>{"Song Words", "On Stage", "Story Time"}));
    EXPECT_EQ(names("categories=&search=SONG"), (std::set<std::string>{"Song Words"}));
    EXPECT_EQ(names("categories=&search=" + HttpsClient::Escape("ステージ")),
              (std::set<std::string>{"On Stage"}));
    EXPECT_EQ(names("categories=Books&search=song"), (std::set<std::string>{}));
    EXPECT_EQ(names("categories=&search=").size(), static_cast<size_t>(ServerFixture::CATALOGUE_DECKS));

    // What phones and Japanese input methods send: capitals beyond ASCII, full-width letters, and
    // spaces (ASCII or ideographic) left around the word.
    for (const std::string& typed :
         {std::string("CAFÉ"), std::string("ｃａｆé"), std::string("ＫＡＴＡＫＡＮＡ"),
          std::string(" katakana café\u3000"), std::string("\u3000カフェ ")}) {
        EXPECT_EQ(names("categories=&search=" + HttpsClient::Escape(typed)),
                  (std::set<std::string>{"Katakana Café"}))
            << typed;
    }
    EXPECT_EQ(names("categories=&search=+song+"), (std::set<std::string>{"Song Words"})) << "'+' is a space";

    // Search text is data: wildcards and SQL match literally (nothing), and the tables survive.
    for (const std::string& hostile : {std::string("%"), std::string("_"), std::string("' OR '1'='1"),
                                       std::string("\"); DROP TABLE decks; --"),
                                       std::string("a&categories=Music#x"), std::string(1000, '%')}) {
        EXPECT_TRUE(names("categories=&search=" + HttpsClient::Escape(hostile)).empty()) << hostile;
    }
    EXPECT_EQ(names("categories=").size(), static_cast<size_t>(ServerFixture::CATALOGUE_DECKS));

    // A catalogue deck outside the library: its subdecks show, but the library views refuse it.
    auto onStage =
        this->List("/game/decks.json?categories=&search=" + HttpsClient::Escape("On Stage"), token)["data"];
    ASSERT_EQ(onStage.size(), 1u);
    std::string id = std::to_string(onStage[0].value("id", 0));
    auto shop = this->List("/game/decks/" + id + ".json", token);
    ASSERT_TRUE(this->Succeeded(shop));
    ASSERT_FALSE(shop["data"].empty());
    auto notOwned = this->List("/game/userdecks/" + id + ".json?page=1", token);
    EXPECT_EQ(notOwned["auth"].value("success", true), false);
    EXPECT_EQ(notOwned["auth"].value("status", 0), 404);
    std::string subdeck = std::to_string(shop["data"][0].value("id", 0));
    EXPECT_EQ(this->List("/game/subdecks/" + subdeck + "/groups.json", token)["auth"].value("status", 0),
              404);
    EXPECT_EQ(this->List("/game/subdecks/" + subdeck + "/words.json", token)["auth"].value("status", 0), 404);
    EXPECT_EQ(this->List("/game/decks/99999.json", token)["auth"].value("status", 0), 404);
    EXPECT_EQ(this->List("/game/groups/99999999999/words.json", token)["auth"].value("status", 0), 404);
}

TYPED_TEST(ServerApiTest, ACatalogueDeckJoinsTheLibraryOnceAndOnlyThePlayersOwn) {
    std::string token = this->NewPlayer();
    std::string other = this->NewPlayer();
    // The game posts with the token and no body at all.
    auto add = [&](const std::string& id, const char* with) {
        std::vector<std::string> headers;
        if (with != nullptr) headers.push_back(std::string("Authorization: ") + with);
        std::string empty;
        auto answer =
            this->client->Request("POST", this->client->Base() + "/game/userdecks/" + id, headers, &empty);
        EXPECT_EQ(answer.http, 200) << id;
        return answer.Json();
    };
    auto libraryIds = [&](const std::string& whose) {
        std::vector<int> ids;
        const json decks = this->List("/game/userdecks.json?page=1", whose);
        for (const auto& d : decks["data"])
            ids.push_back(d.value("id", 0));
        return ids;
    };
    auto onStage =
        this->List("/game/decks.json?categories=&search=" + HttpsClient::Escape("On Stage"), token)["data"];
    ASSERT_EQ(onStage.size(), 1u);
    const int deck = onStage[0].value("id", 0);
    const std::string id = std::to_string(deck);
    const std::vector<int> before = libraryIds(token);
    ASSERT_EQ(before.size(), static_cast<size_t>(ServerFixture::STARTER_DECKS));

    // Refusals change nothing.
    struct Refusal {
        std::string id;
        const char* token;
        int status;
        const char* error;
    };
    const std::string wrongToken = token + "x";
    for (const auto& r : std::vector<Refusal>{{id, nullptr, 401, "4010"},
                                              {id, "", 401, "4010"},
                                              {id, wrongToken.c_str(), 401, "4010"},
                                              {"99999", token.c_str(), 404, "4040"},
                                              {"-1", token.c_str(), 404, "4040"},
                                              {"99999999999", token.c_str(), 404, "4040"}}) {
        auto refused = add(r.id, r.token);
        EXPECT_EQ(refused, (json{{"success", false}, {"status", r.status}, {"error", r.error}}))
            << r.id << " " << (r.token ? r.token : "no token");
    }
    EXPECT_EQ(libraryIds(token), before);

    // The first add puts the deck in the library with everything that plays from there; the
    // second answers the same and changes nothing.
    const json done = {{"success", true}, {"status", 200}, {"error", ""}};
    EXPECT_EQ(add(id, token.c_str()), done);
    std::vector<int> after = libraryIds(token);
    EXPECT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(std::count(after.begin(), after.end(), deck), 1);
    auto profile = this->client->Get("/game/profile.json", token.c_str()).Json();
    EXPECT_EQ(profile.value("decks", -1), ServerFixture::STARTER_DECKS + 1);
    EXPECT_EQ(profile.value("words", -1), ServerFixture::STARTER_WORDS + onStage[0].value("count", 0));
    auto subdecks = this->List("/game/userdecks/" + id + ".json?page=1", token);
    ASSERT_TRUE(this->Succeeded(subdecks));
    ASSERT_FALSE(subdecks["data"].empty());
    std::string subdeck = std::to_string(subdecks["data"][0].value("id", 0));
    EXPECT_TRUE(this->Succeeded(this->List("/game/subdecks/" + subdeck + "/words.json", token)));

    EXPECT_EQ(add(id, token.c_str()), done);
    EXPECT_EQ(libraryIds(token), after);
    EXPECT_EQ(this->client->Get("/game/profile.json", token.c_str()).Json(), profile);
    // A starter deck, already there: the same.
    EXPECT_EQ(add(std::to_string(before.front()), token.c_str()), done);
    EXPECT_EQ(libraryIds(token), after);

    // Another player's library is their own.
    EXPECT_EQ(libraryIds(other), before);
    EXPECT_EQ(this->List("/game/subdecks/" + subdeck + "/words.json", other)["auth"].value("status", 0), 404);
}

TYPED_TEST(ServerApiTest, SettingsShapeListsAndCoverAddresses) {
    ServerProcess small(this->MakeTempDir());
    auto flags = TypeParam::Flags();
    for (const char* flag :
         {"--page-size", "2", "--random-words", "5", "--public-url", "https://games.school.example:9443/"})
        flags.push_back(flag);
    ASSERT_TRUE(small.Start(flags)) << small.Log();
    HttpsClient smallClient = this->ClientFor(small);
    auto account = smallClient.PostForm("/game/new_account",
                                        {{"email", "pages@school.example"}, {"password", "long enough"}});
    std::string token = account.Json().value("auth_token", "");
    auto page1 = smallClient.Get("/game/userdecks.json?page=1", token.c_str()).Json();
    auto page2 = smallClient.Get("/game/userdecks.json?page=2", token.c_str()).Json();
    EXPECT_EQ(page1["data"].size(), 2u);
    EXPECT_EQ(page2["data"].size(), 2u);
    EXPECT_NE(page1["data"][0]["id"], page2["data"][0]["id"]);
    EXPECT_EQ(
        page1["data"][0].value("cover_url", ""),
        "//games.school.example:9443/covers/" + std::to_string(page1["data"][0].value("id", 0)) + ".png");
    EXPECT_EQ(smallClient.Get("/game/decks.json?categories=&page=1", token.c_str()).Json()["data"].size(),
              2u);
    EXPECT_EQ(smallClient.Get("/game/words.json", token.c_str()).Json()["data"].size(), 5u);
    small.Stop();
    std::filesystem::remove_all(small.DataDir());
}

}  // namespace
}  // namespace kanafall::test
