// Operator commands on the database of a running server.
#include <fstream>

#include "ServerFixture.h"

namespace kanafall::test {
namespace {

// Operator commands change the catalogue, so each test gets a server of its own: the outcome of
// one must not depend on which tests ran before it in the same process.
// On each store.
template <typename Store>
class ServerOperatorTest : public ServerFixture {
  protected:
    // Hides the inherited suite-level setup, so googletest starts nothing for the suite as a
    // whole; SetUp runs the store's suite setup itself, once per test.
    static void SetUpTestSuite() {}
    void SetUp() override {
        ServerFixtureOn<Store>::SetUpTestSuite();
        ServerFixture::SetUp();
    }
    // The suite-level teardown runs after each test, to match the suite-level setup that SetUp
    // calls each time.
    void TearDown() override { ServerFixture::TearDownTestSuite(); }
    // The stream is a temporary that is destroyed at the end of its statement, so the text is
    // flushed and the file closed before a command gets the path. Binary mode keeps each "\n" as
    // written.
    std::filesystem::path WriteFile(const std::string& name, const std::string& text) {
        auto file = server->DataDir() / name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    // Counts the decks on page 1 with no category chosen; decks on a later page would not show up
    // in the number.
    int CatalogueSize(const std::string& token) {
        return static_cast<int>(
            client->Get("/game/decks.json?categories=&page=1", token.c_str()).Json()["data"].size());
    }
};
using Stores = ::testing::Types<OnSqlite, OnPostgres>;
TYPED_TEST_SUITE(ServerOperatorTest, Stores, StoreName);

TYPED_TEST(ServerOperatorTest, ImportRefusesABadFileWholeWithLineNumbers) {
    std::string token = this->NewPlayer();
    int before = this->CatalogueSize(token);
    auto file = this->WriteFile("bad.csv",
                                "subdeck,group,meaning,kana,kanji\n"
                                "Animals,1,cat,ねこ,猫\n"
                                "Animals,x,dog,いぬ,犬\n"
                                "Animals,1,bird,とり,鳥\n"
                                "Animals,1,horse,uma,馬\n"
                                "Animals,1,cow\n");
    auto outcome = this->server->Command(
        {"import", "--deck", "Animals", "--type", "Basics", "--categories", "Basics,Nature", file.string()});
    EXPECT_EQ(outcome.exitCode, 1);
    // All three bad lines must be named in one run, so an importer that stops at its first error
    // fails here.
    for (const char* line : {"line 3:", "line 5:", "line 6:"}) {
        EXPECT_NE(outcome.err.find(line), std::string::npos) << line << " in " << outcome.err;
    }
    EXPECT_EQ(outcome.err.find("line 2:"), std::string::npos);
    EXPECT_EQ(outcome.err.find("line 4:"), std::string::npos);
    EXPECT_EQ(this->CatalogueSize(token), before) << "nothing imported";
}

TYPED_TEST(ServerOperatorTest, ImportedDeckReachesALibraryThroughAddDeck) {
    std::string email;
    std::string token = this->NewPlayer(&email);
    // There is no header here, so the first row is already a word: three in Pets and one in Farm
    // give the count of 4 expected below. The quoted comma must not split its field, and the
    // hamster row ends in an empty kanji.
    auto file = this->WriteFile("animals.csv",
                                "Pets,1,cat,ねこ,猫\n"
                                "Pets,1,dog,いぬ,犬\n"
                                "Pets,2,\"hamster, small\",ハムスター,\n"
                                "Farm,1,cow,うし,牛\n");
    auto imported = this->server->Command({"import", "--deck", "Animal Friends", "--type", "Basics",
                                           "--categories", "Nature", "--author", "Ms Tanaka", file.string()});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;

    // The deck was filed under "Nature" and is asked for as "nature", so the filter has to ignore
    // case.
    auto found = this->client->Get("/game/decks.json?categories=nature&page=1", token.c_str()).Json()["data"];
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].value("name", ""), "Animal Friends");
    EXPECT_EQ(found[0].value("author", ""), "Ms Tanaka");
    EXPECT_EQ(found[0].value("count", 0), 4);
    int deck = found[0].value("id", 0);
    // Being in the catalogue does not put a deck in a player's library: until add-deck runs, the
    // body carries status 404 under "auth".
    EXPECT_EQ(this->client->Get("/game/userdecks/" + std::to_string(deck) + ".json", token.c_str())
                  .Json()["auth"]
                  .value("status", 0),
              404);

    auto added = this->server->Command({"add-deck", "--email", email, "--deck", std::to_string(deck)});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    auto subdecks =
        this->client->Get("/game/userdecks/" + std::to_string(deck) + ".json", token.c_str()).Json()["data"];
    ASSERT_EQ(subdecks.size(), 2u);
    // Subdecks come back in file order, Pets before Farm. The word list of Pets spans its groups 1
    // and 2, which puts the hamster third.
    EXPECT_EQ(subdecks[0].value("title", ""), "Pets");
    auto words = this->client
                     ->Get("/game/subdecks/" + std::to_string(subdecks[0].value("id", 0)) + "/words.json",
                           token.c_str())
                     .Json()["data"];
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[2].value("meaning", ""), "hamster, small");
    EXPECT_EQ(words[2].value("kanji", ""), "ハムスター") << "no kanji: the kana stands in";
    EXPECT_EQ(this->client->Get("/game/profile.json", token.c_str()).Json().value("decks", 0),
              ServerFixture::STARTER_DECKS + 1);

    // Each call has one wrong argument: first an unknown player, then an unknown deck for a player
    // who exists.
    EXPECT_EQ(this->server->Command({"add-deck", "--email", "nobody@school.example", "--deck", "1"}).exitCode,
              1);
    EXPECT_EQ(this->server->Command({"add-deck", "--email", email, "--deck", "999999"}).exitCode, 1);
}

TYPED_TEST(ServerOperatorTest, PasswdSetsANewPasswordAndEndsOldLogins) {
    std::string email;
    // This token dates from before the password change; the check near the end needs it to show
    // that old logins stop working.
    std::string token = this->NewPlayer(&email, "forgotten one");
    this->client->PostForm("/game/forgotten", {{"email", email}});
    auto listed = this->server->Command({"users"});
    ASSERT_EQ(listed.exitCode, 0);
    // If the email is not listed, find gives npos and substr throws, which fails the test.
    // Otherwise the row runs from the email to the end of its line.
    auto row = listed.out.substr(listed.out.find(email));
    row = row.substr(0, row.find('\n'));
    // The pattern spans three tab-separated columns: one ending in Z, one that is exactly 4, and
    // one starting with 20, the beginning of the request's date.
    EXPECT_NE(row.find("Z\t4\t20"), std::string::npos) << "reset request shown with its date: " << row;
    EXPECT_EQ(listed.out.find("$argon2"), std::string::npos) << "no secrets listed";

    EXPECT_EQ(this->server->Command({"passwd", "--email", email}, "short\n").exitCode, 1);
    // The password is read from stdin as a line. The login below sends it without the newline, so
    // the newline must not become part of it.
    auto set = this->server->Command({"passwd", "--email", email}, "a brand new one\n");
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(this->client->Login(email, "forgotten one", this->AppHeader()).Json().value("error", ""),
              "2000");
    EXPECT_EQ(this->client->Login(email, "a brand new one", this->AppHeader()).Json().value("success", false),
              true);
    EXPECT_EQ(this->client->Get("/game/check_token.json", token.c_str()).Json().value("status", 0), 401);
    // The password is the one accepted above, so only the unknown email can make this fail.
    EXPECT_EQ(
        this->server->Command({"passwd", "--email", "nobody@school.example"}, "a brand new one\n").exitCode,
        1);
}

TYPED_TEST(ServerOperatorTest, SeedIsIdempotent) {
    std::string token = this->NewPlayer();
    auto again = this->server->Command({"seed"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    // The server has filled its catalogue by the time it is up, so a further seed finds nothing to
    // add.
    EXPECT_NE(again.out.find("added 0 decks"), std::string::npos) << again.out;
    EXPECT_EQ(this->CatalogueSize(token), ServerFixture::CATALOGUE_DECKS);
}

}  // namespace
}  // namespace kanafall::test
