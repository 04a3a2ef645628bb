// What an operator meets: a second server, broken TLS files, loose file modes, the log, its own
// terms and privacy pages, and addresses that only look different.
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "PostgresCluster.h"
#include "ServerFixture.h"

namespace kanafall::test {
namespace {

using nlohmann::json;

// Runs server processes through starts, clashes and restarts, and judges them by exit code, HTTPS
// answers, log text and files on disk. Each test makes its own processes with New(), over a fresh
// directory or over one an earlier process has used, so a second start can meet what the first
// left behind. The processes stay in one list until TearDown() stops them and deletes their
// directories.
class ServerOperationsTest : public ServerFixture {
  protected:
    // Hides the base version, which would start a suite server that no test here uses.
    static void SetUpTestSuite() {}
    void SetUp() override {}
    // Several entries may name the same directory, and a test may have stopped a process already.
    // Removing a path that is already gone is no error for remove_all.
    void TearDown() override {
        for (auto& s : servers) {
            s->Stop();
            std::filesystem::remove_all(s->DataDir());
        }
    }
    // The returned reference stays valid when later calls grow the list, because the vector moves
    // the pointers and not the processes.
    ServerProcess& New(std::filesystem::path dir = {}) {
        servers.push_back(std::make_unique<ServerProcess>(dir.empty() ? MakeTempDir() : dir));
        return *servers.back();
    }
    // Reads to the end of the stream instead of asking for a size, since files under /proc report
    // a size of zero. A file that cannot be opened gives an empty string.
    static std::string ReadFile(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // A failed ASSERT here only leaves this helper; the calling test runs on. The error text has
    // to be fetched before the handle is closed.
    static void Sql(const std::filesystem::path& db, const std::string& sql) {
        sqlite3* handle = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(handle);
        sqlite3_close(handle);
    }
    std::vector<std::unique_ptr<ServerProcess>> servers;
};

// The port used to be shared silently (SO_REUSEPORT), splitting the game's connections at random.
TEST_F(ServerOperationsTest, ASecondServerOnTheSameDataOrPortExitsNamingTheFirst) {
    auto& first = New();
    ASSERT_TRUE(first.Start()) << first.Log();
    auto& sameDir = New(first.DataDir());
    // No "listening on" line comes, so Start() is false, and Stop() then yields the exit code. A
    // directory or port in use gives 2, while the TLS and duplicate-account refusals below give 1.
    EXPECT_FALSE(sameDir.Start());
    EXPECT_EQ(sameDir.Stop(), 2);
    std::string expected = "another kanafall-server (pid " + std::to_string(first.Pid()) +
                           ", https://127.0.0.1:" + std::to_string(first.Port()) + ")";
    EXPECT_NE(sameDir.Log().find(expected), std::string::npos) << sameDir.Log();

    // A fresh directory leaves the port as the only thing the two servers share.
    auto& samePort = New();
    EXPECT_FALSE(samePort.Start({"--port", std::to_string(first.Port())}));
    EXPECT_EQ(samePort.Stop(), 2);
    EXPECT_NE(samePort.Log().find("another program is listening there"), std::string::npos) << samePort.Log();
    EXPECT_EQ(ClientFor(first).Get("/game/check_token.json", "").Json().value("status", 0), 401)
        << "the first serves on";
}

TEST_F(ServerOperationsTest, LoggedPathsCannotForgeLinesOrDriveTheTerminal) {
    auto& server = New();
    ASSERT_TRUE(server.Start());
    // Decoded, %0a is a line feed and %1b an escape character. Logged raw, the first would start a
    // line that looks like the server's own, and ESC [2J would clear the terminal showing it.
    auto answer = ClientFor(server).Get("/game/x%0a2030-01-01T00:00:00Z%20info%20forged%1b[2J", "");
    EXPECT_EQ(answer.http, 404);
    std::string log = server.Log();
    // The leading line feed matters: the forged words do appear in the log, but within the
    // request's own line.
    EXPECT_EQ(log.find("\n2030-01-01T00:00:00Z info forged"), std::string::npos) << log;
    EXPECT_EQ(log.find('\x1b'), std::string::npos);
    // The doubled backslashes stand for single ones in the log, so the line feed appears there as
    // the four characters \x0a.
    EXPECT_NE(log.find("GET /game/x\\x0a2030-01-01T00:00:00Z info forged\\x1b[2J 404"), std::string::npos)
        << log;
}

TEST_F(ServerOperationsTest, QueryValuesThatAreNotTextAreMalformed) {
    auto& server = New();
    ASSERT_TRUE(server.Start());
    auto c = ClientFor(server);
    std::string token =
        c.PostForm("/game/new_account", {{"email", "query@school.example"}, {"password", "long enough"}})
            .Json()
            .value("auth_token", "");
    // Each value is broken UTF-8 in its own way: FF occurs in no character, C3 lacks its second
    // byte, and E3 81 lacks its third.
    for (const char* query :
         {"categories=%FF&page=1", "categories=&search=%C3&page=1", "categories=%E3%81&page=1"}) {
        auto answer = c.Get(std::string("/game/decks.json?") + query, token.c_str());
        EXPECT_EQ(answer.http, 400) << query;
        EXPECT_EQ(answer.Json()["auth"].value("error", ""), "4000") << query << ": " << answer.body;
    }
    // C3 A9 is a complete "é", so the lead byte refused above passes once its second byte follows.
    EXPECT_EQ(c.Get("/game/decks.json?categories=&search=caf%C3%A9&page=1", token.c_str()).http, 200);
}

// The title screen's links: plain default pages until the operator puts their own in the data
// directory's "pages" folder, which then show at the next request, without a restart.
TEST_F(ServerOperationsTest, TermsAndPrivacyAreDefaultPagesUntilTheOperatorReplacesThem) {
    auto& server = New();
    ASSERT_TRUE(server.Start());
    auto c = ClientFor(server);
    struct Case {
        const char* path;
        const char* file;
        const char* heading;
    };
    for (const Case& page : {Case{"/terms", "terms.html", "<h1>Terms of use</h1>"},
                             Case{"/privacy", "privacy.html", "<h1>Privacy policy</h1>"}}) {
        SCOPED_TRACE(page.path);
        // No token needed: the page opens in the player's browser.
        auto answer = c.Get(page.path, nullptr);
        EXPECT_EQ(answer.http, 200);
        EXPECT_EQ(answer.contentType, "text/html; charset=utf-8");
        EXPECT_NE(answer.body.find(page.heading), std::string::npos) << answer.body;
        // The default page itself names the file that would replace it.
        EXPECT_NE(answer.body.find(std::string("pages/") + page.file), std::string::npos);

        const std::string own = std::string("<p>Our school's own ") + page.file + " ことば</p>";
        std::filesystem::create_directories(server.DataDir() / "pages");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the next request.
        std::ofstream(server.DataDir() / "pages" / page.file, std::ios::binary) << own;
        EXPECT_EQ(c.Get(page.path, nullptr).body, own);
    }
    // Only those two: nothing else in the folder is served.
    std::ofstream(server.DataDir() / "pages" / "other.html") << "<p>other</p>";
    EXPECT_EQ(c.Get("/pages/other.html", nullptr).http, 404);
    // Only the page's text must be absent; whichever status the path ends in is accepted.
    EXPECT_EQ(c.Get("/terms/../pages/other.html", nullptr).body.find("other"), std::string::npos);
}

TEST_F(ServerOperationsTest, BrokenTlsFilesAreNamedWithTheReason) {
    // Two servers in separate directories yield two unrelated key pairs, which the mismatch case
    // below needs.
    auto& a = New();
    auto& b = New();
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b.Start());
    a.Stop();
    b.Stop();
    auto tlsA = a.DataDir() / "tls";
    auto tlsB = b.DataDir() / "tls";
    auto garbage = a.DataDir() / "garbage.pem";
    std::ofstream(garbage) << "not a certificate\n";
    struct Case {
        std::vector<std::string> flags;
        std::vector<std::string> said;
    };
    // The cases are an unreadable certificate, an unreadable key, and a good key that belongs to
    // another certificate. The last text of each comes from the reason, so naming the file alone
    // is not enough.
    for (const auto& c : std::vector<Case>{
             {{"--cert", garbage.string(), "--key", (tlsA / "server.key").string()},
              {"cannot load the certificate " + garbage.string() + ": ", "routines"}},
             {{"--cert", (tlsA / "server.pem").string(), "--key", garbage.string()},
              {"cannot load the key " + garbage.string() + " (for the certificate ", "routines"}},
             {{"--cert", (tlsA / "server.pem").string(), "--key", (tlsB / "server.key").string()},
              {"cannot load the key " + (tlsB / "server.key").string() + " (for the certificate " +
                   (tlsA / "server.pem").string() + "): ",
               "mismatch"}},
         }) {
        auto& s = New();
        EXPECT_FALSE(s.Start(c.flags));
        EXPECT_EQ(s.Stop(), 1);
        for (const auto& text : c.said)
            EXPECT_NE(s.Log().find(text), std::string::npos) << s.Log();
    }

    // A lost key used to bring a new CA silently, which every installed game then refuses.
    std::string ca = ReadFile(tlsA / "ca.pem");
    std::filesystem::remove(tlsA / "server.key");
    auto& lost = New(a.DataDir());
    EXPECT_FALSE(lost.Start());
    EXPECT_EQ(lost.Stop(), 1);
    EXPECT_NE(lost.Log().find((tlsA / "server.key").string() + " is missing"), std::string::npos)
        << lost.Log();
    EXPECT_NE(lost.Log().find("--regenerate-tls"), std::string::npos);
    EXPECT_EQ(ReadFile(tlsA / "ca.pem"), ca) << "the CA the games trust is untouched";
    ASSERT_TRUE(lost.Start({"--regenerate-tls"})) << lost.Log();
    EXPECT_NE(ReadFile(tlsA / "ca.pem"), ca) << "a new CA, on purpose";
    // Only the transport result counts here, as an empty token is refused anyway.
    EXPECT_EQ(ClientFor(lost).Get("/game/check_token.json", "").curl, CURLE_OK);
}

TEST_F(ServerOperationsTest, LooseSecretsAndATokenOnTheCommandLineAreWarnedAbout) {
    auto& first = New();
    ASSERT_TRUE(first.Start());
    first.Stop();
    // Loosened while the server is stopped, so that the next start finds them this way.
    for (const char* file : {"kanafall.db", "tls/server.key"})
        ::chmod((first.DataDir() / file).c_str(), 0644);
    auto& again = New(first.DataDir());
    ASSERT_TRUE(again.Start());
    for (const char* file : {"kanafall.db", "tls/server.key"}) {
        std::string path = (first.DataDir() / file).string();
        EXPECT_NE(again.Log().find(path + " can be read by other users of this machine (mode 0644)"),
                  std::string::npos)
            << again.Log();
    }
    EXPECT_NE(again.Log().find("--api-token shows the app token to every user of this machine"),
              std::string::npos);
    // The process must still be running for its /proc entry to exist. Arguments there are
    // separated by NUL bytes, which a std::string search passes over.
    EXPECT_EQ(ReadFile("/proc/" + std::to_string(again.Pid()) + "/cmdline").find(ServerProcess::API_TOKEN),
              std::string::npos)
        << "the token is blanked in what ps shows";
}

TEST_F(ServerOperationsTest, APasswordInTheDatabaseUrlOnTheCommandLineIsWarnedAbout) {
    PostgresCluster* cluster = PostgresCluster::Get();
    if (cluster == nullptr) GTEST_SKIP() << PostgresCluster::Missing();
    std::string url = cluster->NewDatabase();  // postgresql://kanafall@127.0.0.1:PORT/NAME
    std::string withPassword = url;
    // Turns "kanafall@" into "kanafall:not-checked-here@"; the start below succeeds with this
    // made-up password.
    withPassword.insert(withPassword.find('@'), ":not-checked-here");
    const char* warning = "--database shows the database password to every user of this machine";
    auto& plain = New();
    ASSERT_TRUE(plain.Start({"--database", url})) << plain.Log();
    // The counter-check: a URL without a password must not raise the warning.
    EXPECT_EQ(plain.Log().find(warning), std::string::npos);
    plain.Stop();
    auto& told = New();
    ASSERT_TRUE(told.Start({"--database", withPassword})) << told.Log();
    EXPECT_NE(told.Log().find(warning), std::string::npos) << told.Log();
}

TEST_F(ServerOperationsTest, LookAlikeAddressesAreOneAccountOnTheWireAndForTheOperator) {
    auto& server = New();
    ASSERT_TRUE(server.Start());
    auto c = ClientFor(server);
    auto created =
        c.PostForm("/game/new_account", {{"email", "Aki@School.example"}, {"password", "long enough"}});
    ASSERT_EQ(created.Json().value("success", false), true) << created.body;
    // In order: a leading no-break space, a trailing ideographic space, a zero-width space inside,
    // a full-width "a", and plain capitals.
    for (const char* lookAlike :
         {"\u00a0aki@school.example", "aki@school.example\u3000", "a\u200bki@school.example",
          "\uff41ki@school.example", "AKI@SCHOOL.EXAMPLE"}) {
        auto again =
            c.PostForm("/game/new_account", {{"email", lookAlike}, {"password", "long enough"}}).Json();
        EXPECT_EQ(again.value("error", ""), "2010") << lookAlike;
        EXPECT_EQ(c.Login(lookAlike, "long enough", AppHeader()).Json().value("success", false), true)
            << lookAlike;
    }
    // The full-width capital "A" needs both its width and its case folded. The new password goes
    // in on stdin, and the login below proves it reached the same account.
    EXPECT_EQ(server.Command({"passwd", "--email", "\uff21ki@school.example"}, "another one\n").exitCode, 0);
    EXPECT_EQ(server.Command({"add-deck", "--email", " AKI@school.example", "--deck", "5"}).exitCode, 0);
    EXPECT_EQ(c.Login("aki@school.example", "another one", AppHeader()).Json().value("success", false), true);
    server.Stop();

    // Rows from before normalisation that would become one account: the operator decides.
    Sql(server.DataDir() / "kanafall.db",
        "INSERT INTO players(email, password_hash, created_at) VALUES('\xef\xbd\x81ki@school.example', 'h', "
        "0)");
    // The row was written straight into the stopped server's database, its bytes EF BD 81 being a
    // full-width "a". It therefore sits beside the account it would fold into, and the start must
    // refuse instead of merging them.
    auto& refused = New(server.DataDir());
    EXPECT_FALSE(refused.Start());
    EXPECT_EQ(refused.Stop(), 1);
    EXPECT_NE(refused.Log().find("would become one"), std::string::npos) << refused.Log();
}

}  // namespace
}  // namespace kanafall::test
