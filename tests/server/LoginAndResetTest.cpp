// Logins and password-reset requests through a real GameApi on a store of its own, with the
// clock in the test's hands: what a refused login costs, what a login body may hold, and how
// often a client may ask for a reset.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <nlohmann/json.hpp>
#include <string>

#include "AccountStore.h"
#include "GameApi.h"
#include "GameApiFixture.h"
#include "RateLimiter.h"
#include "Secrets.h"

namespace kanafall::test {
namespace {

using kanafall::server::AccountStore;
using kanafall::server::GameApi;
using kanafall::server::HttpRequest;
using kanafall::server::HttpResponse;
using kanafall::server::RateLimiter;
using kanafall::server::Secrets;
using nlohmann::json;

class LoginAndResetTest : public GameApiFixture {
  protected:
    LoginAndResetTest() : GameApiFixture("kanafall-login", 1'700'000'000, 16) {}

    void SetUp() override {
        GameApiFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        auto hash = Secrets::HashPassword("the right one");
        ASSERT_TRUE(hash);
        ASSERT_TRUE(AccountStore(*database).CreatePlayer("owner@school.example", *hash, now));
    }

    // The answer, whether it comes at once or from the password pool.
    HttpResponse Ask(HttpRequest req) {
        auto answer = std::make_shared<std::promise<HttpResponse>>();
        auto future = answer->get_future();
        api->Handle(req, [answer](HttpResponse res) { answer->set_value(std::move(res)); });
        if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << req.path << " was not answered";
            return {};
        }
        return future.get();
    }
    HttpResponse Login(const std::string& body, const std::string& client = "10.0.0.9") {
        HttpRequest req;
        req.method = "POST";
        req.path = "/game/login_api_user.json";
        req.client = client;
        req.headers.emplace_back("HTTP_AUTHORIZATION", std::string("Bearer ") + APP_TOKEN);
        req.body = body;
        return Ask(req);
    }
    static std::string Credentials(const std::string& email, const std::string& password,
                                   const std::string& more = "") {
        return R"({"email":")" + email + R"(","password":")" + password + "\"" + more + "}";
    }
    HttpResponse Forgotten(const std::string& email, const std::string& client) {
        HttpRequest req;
        req.method = "POST";
        req.path = "/game/forgotten";
        req.client = client;
        req.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
        req.body = "email=" + email;
        return Ask(req);
    }
    std::optional<int64_t> ResetMark() {
        for (const auto& p : AccountStore(*database).ListPlayers())
            if (p.email == "owner@school.example") return p.reset_requested_at;
        return std::nullopt;
    }
};

// A held-back account (too many wrong guesses from this client) answers as a missing address
// does, after the same work: one password check each, so timing tells them apart no more than
// the answer does.
TEST_P(LoginAndResetTest, AHeldBackAccountCostsWhatAMissingOneCosts) {
    for (int i = 0; i < 5; ++i)
        Login(Credentials("owner@school.example", "guess " + std::to_string(i)));
    auto before = Secrets::PasswordChecksRun();
    auto held = Login(Credentials("owner@school.example", "the right one"));
    auto heldChecks = Secrets::PasswordChecksRun() - before;
    before = Secrets::PasswordChecksRun();
    auto missing = Login(Credentials("nobody@school.example", "the right one"));
    auto missingChecks = Secrets::PasswordChecksRun() - before;
    EXPECT_EQ(held.body, missing.body);
    EXPECT_EQ(json::parse(held.body, nullptr, false).value("error", ""), GameApi::LOGIN_FAILED) << held.body;
    EXPECT_EQ(heldChecks, 1u);
    EXPECT_EQ(missingChecks, 1u);
}

// The login is a flat object: members nested a little are ignored, bodies nested past a few
// levels are refused unread, and brackets inside strings are only text.
TEST_P(LoginAndResetTest, LoginBodiesNestedPastAFewLevelsAreRefused) {
    struct Case {
        const char* name;
        std::string body;
        int http;
    };
    const Case cases[] = {
        {"a nested member",
         Credentials("owner@school.example", "the right one", R"(,"device":{"a":[1,[2]]})"), 200},
        {"nine levels", Credentials("owner@school.example", "the right one", R"(,"x":[[[[[[[[1]]]]]]]])"),
         400},
        {"nested 150,000 deep",
         Credentials("owner@school.example", "the right one",
                     ",\"x\":" + std::string(150000, '[') + std::string(150000, ']')),
         400},
        {"brackets in a string",
         Credentials("owner@school.example", "the right one", R"(,"x":"[[[[[[[[[[{{{{")"), 200},
    };
    for (const auto& c : cases) {
        auto answer = Login(c.body);
        EXPECT_EQ(answer.status, c.http) << c.name << ": " << answer.body;
        EXPECT_EQ(json::parse(answer.body, nullptr, false).value("success", false), c.http == 200) << c.name;
    }
}

// A client has a few reset requests at once, then one a minute; the player's mark is written at
// most once an hour however many clients ask.
TEST_P(LoginAndResetTest, ResetRequestsAreLimitedPerClientAndWrittenOncePerPlayer) {
    auto allowed = [&](const std::string& client) {
        auto answer = Forgotten("someone%40school.example", client);
        if (answer.status == 429) {
            EXPECT_EQ(json::parse(answer.body, nullptr, false).value("error", ""), GameApi::TOO_MANY);
            return false;
        }
        EXPECT_EQ(answer.status, 200) << answer.body;
        return true;
    };
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(allowed("10.0.0.1")) << i;
    EXPECT_FALSE(allowed("10.0.0.1"));
    EXPECT_TRUE(allowed("10.0.0.2")) << "another client is not held back";
    now += 60;
    EXPECT_TRUE(allowed("10.0.0.1")) << "one more a minute later";
    EXPECT_FALSE(allowed("10.0.0.1"));
    // The addresses of one IPv6 /64 network share a budget.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(allowed("2001:db8::" + std::to_string(i + 1))) << i;
    EXPECT_FALSE(allowed("2001:db8::99"));
    EXPECT_TRUE(allowed("2001:db8:0:1::1"));

    int64_t first = now;
    EXPECT_EQ(Forgotten("owner%40school.example", "10.0.1.1").status, 200);
    EXPECT_EQ(ResetMark(), first);
    now += 600;
    EXPECT_EQ(Forgotten("owner%40school.example", "10.0.1.2").status, 200);
    EXPECT_EQ(ResetMark(), first) << "written again within the hour";
    now += 3000;
    EXPECT_EQ(Forgotten("owner%40school.example", "10.0.1.3").status, 200);
    EXPECT_EQ(ResetMark(), first + 3600);
}

INSTANTIATE_TEST_SUITE_P(Stores, LoginAndResetTest, ::testing::Values("Sqlite", "Postgres"),
                         [](const auto& info) { return info.param; });

// The budgets held stay bounded: whole ones are forgotten first, a spent one is kept.
TEST(RateLimiterTest, HoldsABoundedNumberOfClientsAndKeepsTheSpentOnes) {
    RateLimiter limits({2, 1000, 4});
    EXPECT_TRUE(limits.Allow("spent", 0));
    EXPECT_TRUE(limits.Allow("spent", 0));
    EXPECT_FALSE(limits.Allow("spent", 0));
    for (const char* key : {"b", "c", "d"})
        EXPECT_TRUE(limits.Allow(key, 0));
    EXPECT_EQ(limits.KeysHeld(), 4u);
    // A second on, b, c and d have their budgets whole and are forgotten; "spent" has one back.
    EXPECT_TRUE(limits.Allow("e", 1000));
    EXPECT_EQ(limits.KeysHeld(), 2u);
    EXPECT_TRUE(limits.Allow("spent", 1000));
    EXPECT_FALSE(limits.Allow("spent", 1000));
    for (int i = 0; i < 10000; ++i)
        limits.Allow("client " + std::to_string(i), 2000);
    EXPECT_LE(limits.KeysHeld(), 4u);
}

}  // namespace
}  // namespace kanafall::test
