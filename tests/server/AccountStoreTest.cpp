// Login throttling, token lifetimes and e-mail normal forms, on a database of their own with the
// clock in the test's hands.
#include "AccountStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "EmailAddress.h"
#include "PostgresCluster.h"
#include "Secrets.h"
#include "TestStore.h"

namespace kanafall::test {
namespace {

using kanafall::server::AccountStore;
using kanafall::server::Database;
using kanafall::server::EmailAddress;

// On each store: "Sqlite" or "Postgres".
class AccountStoreTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(kanafall::server::Secrets::Init());
        dir = MakeTestDir("kanafall-accounts");
        ASSERT_FALSE(dir.empty());
        database = OpenTestStore(GetParam(), dir);
        if (!database) GTEST_SKIP() << PostgresCluster::Missing();
        accounts = std::make_unique<AccountStore>(*database, tokens, throttle);
        player = accounts->CreatePlayer("owner@school.example", "hash", NOW).value_or(0);
        ASSERT_GT(player, 0);
    }
    void TearDown() override {
        accounts.reset();
        database.reset();
        std::filesystem::remove_all(dir);
    }

    static constexpr int64_t NOW = 1'700'000'000;
    static constexpr int64_t DAY = 86400;
    AccountStore::TokenPolicy tokens;
    AccountStore::ThrottlePolicy throttle;
    std::filesystem::path dir;
    std::unique_ptr<Database> database;
    std::unique_ptr<AccountStore> accounts;
    int64_t player = 0;
};

TEST_P(AccountStoreTest, FailuresDelayOnlyTheClientThatFailed) {
    int64_t ms = NOW * 1000;
    // The first few failures cost nothing; then each waits twice as long as the one before.
    for (int i = 0; i < throttle.freeFailures; ++i)
        ASSERT_TRUE(accounts->ReserveLoginAttempt(player, "10.0.0.1", ms).reserved) << i;
    auto waiting = accounts->ReserveLoginAttempt(player, "10.0.0.1", ms);
    EXPECT_FALSE(waiting.reserved);
    EXPECT_EQ(waiting.waitMs, 1000);
    EXPECT_TRUE(accounts->ReserveLoginAttempt(player, "10.0.0.1", ms + 1000).reserved);
    EXPECT_EQ(accounts->ReserveLoginAttempt(player, "10.0.0.1", ms + 1000).waitMs, 2000);
    EXPECT_FALSE(accounts->ReserveLoginAttempt(player, "10.0.0.1", ms + 2999).reserved);
    EXPECT_TRUE(accounts->ReserveLoginAttempt(player, "10.0.0.1", ms + 3000).reserved);
    // Another client is not slowed at all.
    EXPECT_TRUE(accounts->ReserveLoginAttempt(player, "10.0.0.2", ms + 3000).reserved);
    // A right password forgives that client's failures.
    accounts->ForgiveLoginAttempts(player, "10.0.0.1");
    EXPECT_TRUE(accounts->ReserveLoginAttempt(player, "10.0.0.1", ms + 3001).reserved);
}

TEST_P(AccountStoreTest, AClientGetsAtMostAHundredChecksAnHour) {
    // A guesser that tries again the moment each delay ends, for two hours.
    int64_t start = NOW * 1000;
    int64_t ms = start;
    std::vector<int64_t> checks;
    while (ms < start + 2 * throttle.windowMs) {
        auto attempt = accounts->ReserveLoginAttempt(player, "10.0.0.9", ms);
        if (attempt.reserved) {
            checks.push_back(ms);
        } else {
            ASSERT_GT(attempt.waitMs, 0);
        }
        ms += attempt.reserved ? 1 : attempt.waitMs;
    }
    size_t most = 0;
    for (size_t i = 0; i < checks.size(); ++i) {
        size_t within = std::upper_bound(checks.begin(), checks.end(), checks[i] + throttle.windowMs - 1) -
                        checks.begin() - static_cast<std::ptrdiff_t>(i);
        most = std::max(most, within);
    }
    EXPECT_LE(most, 100u);
    EXPECT_GE(most, 90u) << "the cap, not only the delay, bounds a patient guesser";
}

TEST_P(AccountStoreTest, TokensEndAndAreExtendedOnUseAndCappedPerPlayer) {
    // Used within a day of issue: no write, and the token ends when it was to end.
    std::string token = accounts->IssueToken(player, NOW);
    EXPECT_EQ(accounts->PlayerForToken(token, NOW + DAY / 2), player);
    EXPECT_FALSE(accounts->PlayerForToken(token, NOW + tokens.lifetimeSeconds + 1)) << "a token ends";
    // Used two days after issue: its life starts again from that use.
    std::string daily = accounts->IssueToken(player, NOW);
    EXPECT_EQ(accounts->PlayerForToken(daily, NOW + 2 * DAY), player);
    EXPECT_EQ(accounts->PlayerForToken(daily, NOW + tokens.lifetimeSeconds + 1), player) << "extended on use";

    // At most 20 live tokens: the oldest go first, even when issued within one second.
    std::vector<std::string> issued;
    for (int i = 0; i < 22; ++i)
        issued.push_back(accounts->IssueToken(player, NOW + 10));
    EXPECT_FALSE(accounts->PlayerForToken(issued[0], NOW + 10));
    EXPECT_FALSE(accounts->PlayerForToken(issued[1], NOW + 10));
    for (int i = 2; i < 22; ++i)
        EXPECT_EQ(accounts->PlayerForToken(issued[i], NOW + 10), player) << i;

    // Ended rows are deleted.
    accounts->Prune(NOW + 10 + tokens.lifetimeSeconds + 1);
    auto connection = database->Acquire();
    auto rows = connection.Prepare("SELECT count(*) FROM login_tokens");
    rows.Step();
    EXPECT_EQ(rows.Int(0), 0);
}

// However short the life (--token-days 1 included), a token in use is extended, and it is
// extended at most once in each stretch: a day, or half the life when that is shorter.
TEST_P(AccountStoreTest, EveryTokenLifeIsExtendedOnUseAndNotMoreOften) {
    for (int64_t days : {1, 2, 90}) {
        SCOPED_TRACE(std::to_string(days) + " day life");
        AccountStore::TokenPolicy policy;
        policy.lifetimeSeconds = days * DAY;
        AccountStore shortLived(*database, policy, throttle);
        int64_t life = policy.lifetimeSeconds;
        int64_t every = std::min(DAY, life / 2);
        // Used once a stretch has passed: its life starts again from that use.
        std::string used = shortLived.IssueToken(player, NOW);
        EXPECT_EQ(shortLived.PlayerForToken(used, NOW + every), player);
        EXPECT_EQ(shortLived.PlayerForToken(used, NOW + every + life - 1), player) << "not extended";
        // Used just before a stretch has passed: no write, and it ends when it was to end.
        std::string early = shortLived.IssueToken(player, NOW);
        EXPECT_EQ(shortLived.PlayerForToken(early, NOW + every - 1), player);
        EXPECT_FALSE(shortLived.PlayerForToken(early, NOW + life)) << "extended too soon";
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, AccountStoreTest, ::testing::Values("Sqlite", "Postgres"),
                         [](const auto& info) { return info.param; });

TEST(EmailAddressTest, LookAlikeAddressesShareOneForm) {
    struct Case {
        const char* typed;
        const char* normal;
    };
    for (const auto& c : std::vector<Case>{
             {"Aki@School.Example", "aki@school.example"},
             {"\u00a0aki@school.example", "aki@school.example"},  // no-break space before
             {"aki@school.example\u3000", "aki@school.example"},  // ideographic space after
             {"a\u200bki@school.example", "aki@school.example"},  // zero-width space inside
             {"\uff41ki@school.example", "aki@school.example"},   // full-width a
             {"\u00c9mile@school.example", "\u00e9mile@school.example"},
             {"e\u0301mile@school.example", "\u00e9mile@school.example"},  // decomposed accent
             {"\t aki@school.example \n", "aki@school.example"},
             {"a ki@school.example", "a ki@school.example"},        // a space inside stays (and is refused)
             {"aki\xff@school.example", "aki\xff@school.example"},  // not UTF-8: kept, then refused
         }) {
        EXPECT_EQ(EmailAddress::Normalise(c.typed), c.normal) << c.typed;
    }
}

TEST_P(AccountStoreTest, LookAlikeAddressesAreOneAccount) {
    EXPECT_FALSE(accounts->CreatePlayer("\uff2f\uff37\uff2e\uff25\uff32@school.example", "hash", NOW))
        << "full-width OWNER is the same address";
    EXPECT_EQ(accounts->FindByEmail(" Owner@SCHOOL.example\u200b")->id, player);
    EXPECT_TRUE(accounts->SetPassword("OWNER@school.example", "new hash"));
    EXPECT_EQ(accounts->FindByEmail("owner@school.example")->password_hash, "new hash");
}

TEST_P(AccountStoreTest, StoredAddressesAreNormalisedUnlessTwoWouldCollide) {
    auto connection = database->Acquire();
    // Rows from before addresses were normalised.
    connection.Prepare("INSERT INTO players(email, password_hash, created_at) VALUES(?1, 'h', 0)")
        .Bind(1, std::string_view("\u00c9MILE@school.example"))
        .Run();
    accounts->NormaliseStoredEmails();
    EXPECT_TRUE(accounts->FindByEmail("\u00e9mile@school.example"));
    auto stored = connection.Prepare("SELECT email FROM players WHERE email LIKE '%mile%'");
    ASSERT_TRUE(stored.Step());
    EXPECT_EQ(stored.Text(0), "\u00e9mile@school.example");
    connection.Prepare("INSERT INTO players(email, password_hash, created_at) VALUES(?1, 'h', 0)")
        .Bind(1, std::string_view("e\u0301mile@school.example"))
        .Run();
    try {
        accounts->NormaliseStoredEmails();
        ADD_FAILURE() << "two accounts would have become one";
    } catch (const std::runtime_error& e) {
        std::string message = e.what();
        EXPECT_NE(message.find("player 2"), std::string::npos) << message;
        EXPECT_NE(message.find("player 3"), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace kanafall::test
