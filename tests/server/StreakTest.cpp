// The daily streak: which day a play falls on in the player's zone, and the run of days the
// profile reports, through the endpoints themselves with the server's clock in the test's hands.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "GameApi.h"
#include "GameApiFixture.h"
#include "LocalDay.h"
#include "SeedLoader.h"

namespace kanafall::test {
namespace {

using kanafall::server::GameApi;
using kanafall::server::HttpRequest;
using kanafall::server::HttpResponse;
using kanafall::server::LocalDay;

constexpr int64_t HOUR = 3600;
constexpr int64_t DAY = 24 * HOUR;
// Midnight UTC at the start of 2026-03-02: day 20514.
constexpr int64_t D0 = 20514 * DAY;

TEST(LocalDayTest, OnlyPlainMinuteOffsetsWithinFourteenHoursAreRead) {
    const std::pair<const char*, int> good[] = {
        {"0", 0}, {"540", 540}, {"+540", 540}, {"-300", -300}, {"840", 840}, {"-840", -840}, {"0840", 840},
    };
    for (const auto& [text, minutes] : good)
        EXPECT_EQ(LocalDay::ParseOffset(text), std::optional<int>(minutes)) << text;
    const char* bad[] = {
        "",     "841",   "-841", "+",          "-",     " 540",       "540 ",
        "5 40", "5.5",   "1e3",  "0x10",       "9h",    "Asia/Tokyo", "+-5",
        "--5",  "00840", "٥٤٠",  "5400000000", "540\n", "540' OR '1", "540; DROP TABLE players",
    };
    for (const char* text : bad)
        EXPECT_EQ(LocalDay::ParseOffset(text), std::nullopt) << text;
}

TEST(LocalDayTest, TheDayTurnsAtTheZonesMidnight) {
    struct Case {
        int64_t at;
        int offset;
        int64_t day;
    };
    const Case cases[] = {
        {D0, 0, 20514},
        {D0 - 1, 0, 20513},
        // 15:00 UTC is midnight in Japan; 05:00 UTC is midnight in New York in winter.
        {D0 + 15 * HOUR - 1, 540, 20514},
        {D0 + 15 * HOUR, 540, 20515},
        {D0 + 5 * HOUR - 1, -300, 20513},
        {D0 + 5 * HOUR, -300, 20514},
        // Before 1970 the day still rounds down.
        {-1, 0, -1},
        {0, -1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalDay::At(c.at, c.offset), c.day) << c.at << " at " << c.offset;
}

TEST(LocalDayTest, OnlyWholeDatesThatExistAreRead) {
    EXPECT_EQ(LocalDay::ParseDate("2026-03-02"), std::optional<int64_t>(20514));
    EXPECT_EQ(LocalDay::ParseDate("1970-01-01"), std::optional<int64_t>(0));
    EXPECT_EQ(LocalDay::ParseDate("2024-02-29"), std::optional<int64_t>(19782));
    for (const char* bad :
         {"", "2026-3-02", "2026-03-2", "2026/03/02", "2026-02-29", "2026-13-01", "2026-00-10", "2026-03-00",
          "1969-12-31", "+026-03-02", "2026-03-02 ", "２０２６-03-02", "20260302", "2026-03-02T00"})
        EXPECT_EQ(LocalDay::ParseDate(bad), std::nullopt) << bad;
}

// A real GameApi on a store of its own, asked as the HTTP layer asks it, with a clock set by hand.
class StreakTest : public GameApiFixture {
  protected:
    StreakTest() : GameApiFixture("kanafall-streak", D0) {}

    HttpResponse Ask(HttpRequest req) {
        std::optional<HttpResponse> answer;
        api->Handle(req, [&answer](HttpResponse res) { answer = std::move(res); });
        EXPECT_TRUE(answer) << req.path << " was not answered at once";
        return answer.value_or(HttpResponse{});
    }
    // POST /game/played at `at`, the zone in the form (or, with `inHeader`, in the header), and
    // the date played when one is given.
    HttpResponse Played(const std::string& token, int64_t at, const std::string& offset,
                        bool inHeader = false, const std::string& date = "") {
        now = at;
        HttpRequest req;
        req.method = "POST";
        req.path = "/game/played";
        req.client = "127.0.0.1";
        if (!token.empty()) req.headers.emplace_back("Authorization", token);
        if (inHeader) {
            req.headers.emplace_back("UTC-Offset", offset);
        } else if (!offset.empty()) {
            req.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
            // URL-encoded: a plus sign is %2B (a bare "+" is a space).
            std::string escaped;
            for (char ch : offset)
                escaped += ch == '+' ? std::string("%2B") : std::string(1, ch);
            req.body = "utc_offset=" + escaped;
        }
        if (!date.empty()) {
            req.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
            req.body += (req.body.empty() ? "date=" : "&date=") + date;
        }
        return Ask(req);
    }
    // The profile's streak at `at`, asked from the zone `offset` ("" for none); -1 when absent.
    int64_t Streak(const std::string& token, int64_t at, const std::string& offset) {
        now = at;
        HttpRequest req;
        req.method = "GET";
        req.path = "/game/profile.json";
        req.client = "127.0.0.1";
        req.headers.emplace_back("Authorization", token);
        if (!offset.empty()) req.headers.emplace_back("UTC-Offset", offset);
        auto body = nlohmann::json::parse(Ask(req).body, nullptr, false);
        EXPECT_TRUE(body.value("success", false)) << body.dump();
        return body.value("streak", int64_t{-1});
    }
};

TEST_P(StreakTest, ConsecutiveDaysCountOnceEachAndAGapStartsAgain) {
    struct Play {
        int64_t at;
        const char* offset;
    };
    struct Ask {
        int64_t at;
        const char* offset;
        int64_t streak;
    };
    struct Case {
        const char* name;
        std::vector<Play> plays;
        std::vector<Ask> asks;
    };
    const Case cases[] = {
        {"three days running",
         {{D0 + 12 * HOUR, "0"}, {D0 + DAY + 9 * HOUR, "0"}, {D0 + 2 * DAY + 20 * HOUR, "0"}},
         // Still 3 all the next day, which has not been played yet; gone the day after.
         {{D0 + 2 * DAY + 21 * HOUR, "0", 3}, {D0 + 3 * DAY + 23 * HOUR, "0", 3}, {D0 + 4 * DAY, "0", 0}}},
        {"a day missed", {{D0, "0"}, {D0 + DAY, "0"}, {D0 + 3 * DAY, "0"}}, {{D0 + 3 * DAY + HOUR, "0", 1}}},
        {"a day missed, then played on",
         {{D0, "0"}, {D0 + 2 * DAY, "0"}, {D0 + 3 * DAY, "0"}},
         {{D0 + 3 * DAY, "0", 2}}},
        {"two plays on one day",
         {{D0 + HOUR, "0"}, {D0 + 23 * HOUR, "0"}, {D0 + DAY + HOUR, "0"}},
         {{D0 + DAY + 2 * HOUR, "0", 2}}},
        {"nothing played", {}, {{D0, "0", 0}}},
        // 23:30 and 10:00 UTC the next day: two days in London, one in Tokyo (08:30 and 19:00),
        // two in New York (18:30 and 05:00).
        {"London",
         {{D0 + 23 * HOUR + 1800, "0"}, {D0 + DAY + 10 * HOUR, "0"}},
         {{D0 + DAY + 11 * HOUR, "0", 2}}},
        {"Tokyo",
         {{D0 + 23 * HOUR + 1800, "540"}, {D0 + DAY + 10 * HOUR, "+540"}},
         {{D0 + DAY + 11 * HOUR, "540", 1}}},
        {"New York",
         {{D0 + 23 * HOUR + 1800, "-300"}, {D0 + DAY + 10 * HOUR, "-300"}},
         {{D0 + DAY + 11 * HOUR, "-300", 2}}},
        // Played on day 0 at 15:00 in New York; at 03:00 UTC two days on it is still day 1 there,
        // so day 0 was yesterday, but in UTC it is day 2 already. Asked without a zone, the zone
        // of the latest play is taken.
        {"today is the zone's today",
         {{D0 + 20 * HOUR, "-300"}},
         {{D0 + 2 * DAY + 3 * HOUR, "-300", 1},
          {D0 + 2 * DAY + 3 * HOUR, "0", 0},
          {D0 + 2 * DAY + 3 * HOUR, "", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string token = NewPlayer();
        for (const auto& play : c.plays) {
            auto answer = nlohmann::json::parse(Played(token, play.at, play.offset).body, nullptr, false);
            EXPECT_EQ(answer.value("success", false), true) << answer.dump();
        }
        for (const auto& ask : c.asks)
            EXPECT_EQ(Streak(token, ask.at, ask.offset), ask.streak)
                << "asked at " << ask.at << " in " << ask.offset;
    }
}

TEST_P(StreakTest, PlayedNeedsALoginAndRefusesAZoneItCannotRead) {
    std::string token = NewPlayer();
    auto answer = Played("", D0, "0");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(nlohmann::json::parse(answer.body).value("error", ""), GameApi::NOT_LOGGED_IN);
    for (const char* bad : {"900", "Asia/Tokyo", "540; DROP TABLE play_days", "1.5"}) {
        for (bool inHeader : {false, true}) {
            answer = Played(token, D0, bad, inHeader);
            EXPECT_EQ(answer.status, 400) << bad;
            EXPECT_EQ(nlohmann::json::parse(answer.body).value("error", ""), GameApi::MALFORMED) << bad;
        }
    }
    EXPECT_EQ(Streak(token, D0, "0"), 0) << "a refused play counts for nothing";
    // The header is read as the form field is; no zone at all is UTC.
    EXPECT_EQ(Played(token, D0 + 20 * HOUR, "-300", true).status, 200);
    EXPECT_EQ(Played(token, D0 + DAY + 20 * HOUR, "").status, 200);
    EXPECT_EQ(Streak(token, D0 + DAY + 21 * HOUR, "0"), 2);
    // A profile asked from a zone it cannot read is still answered, with the latest play's zone.
    EXPECT_EQ(Streak(token, D0 + DAY + 21 * HOUR, "Mars/Olympus"), 2);
}

TEST_P(StreakTest, ADatedPlayCountsItsOwnDayFromTheLastWeekAndNeverALaterOne) {
    // D0 is 2026-03-02; played at 09:00 UTC on 2026-03-09 (18:00 in Tokyo, 23:00 at UTC+14, 21:00
    // the day before at UTC-12).
    const int64_t at = D0 + 7 * DAY + 9 * HOUR;
    struct Case {
        const char* date;
        const char* offset;
        bool counted;
        int64_t streak;  // asked at once, from the same zone
    };
    const Case cases[] = {
        {"2026-03-09", "0", true, 1},
        {"2026-03-08", "0", true, 1},     // yesterday: the streak lives on
                                          // through today
        {"2026-03-02", "0", true, 0},     // a week before today: counted, but long past
        {"2026-03-01", "0", false, 0},    // eight days before
        {"2026-03-10", "0", false, 0},    // tomorrow
        {"2026-03-10", "540", false, 0},  // tomorrow in Tokyo too
        {"2026-03-10", "840", false, 0},
        {"2026-03-08", "-720", true, 1},  // today where the player is
        {"2026-03-09", "-720", false, 0},
        {"2026-02-30", "0", false, 0},
        {"yesterday", "0", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " at " + c.offset);
        std::string token = NewPlayer();
        HttpResponse answer = Played(token, at, c.offset, false, c.date);
        auto body = nlohmann::json::parse(answer.body, nullptr, false);
        EXPECT_EQ(body.value("success", false), c.counted) << answer.body;
        if (!c.counted) {
            EXPECT_EQ(answer.status, 422);
            EXPECT_EQ(body.value("status", 0), 422);
            EXPECT_EQ(body.value("error", ""), GameApi::DAY_OUT_OF_RANGE);
        }
        EXPECT_EQ(Streak(token, at, c.offset), c.streak);
    }

    // Online on day 1, offline on day 2 (sent on day 3 with its date), online on day 3: three days.
    std::string token = NewPlayer();
    EXPECT_EQ(Played(token, D0 + 9 * HOUR, "540").status, 200);
    EXPECT_EQ(Played(token, D0 + 2 * DAY + 9 * HOUR, "540").status, 200);
    EXPECT_EQ(Streak(token, D0 + 2 * DAY + 10 * HOUR, "540"), 1) << "day 2 is not known yet";
    EXPECT_EQ(Played(token, D0 + 2 * DAY + 9 * HOUR, "540", false, "2026-03-03").status, 200);
    EXPECT_EQ(Streak(token, D0 + 2 * DAY + 10 * HOUR, "540"), 3);
}

TEST_P(StreakTest, AScoreSaveCountsTheDateItCarriesAndStillSavesWithADateOutOfRange) {
    kanafall::server::SeedLoader::Load(*database, kanafall::server::SeedLoader::DefaultDirectory());
    std::string token = NewPlayer();
    const auto get = [&](const std::string& path) {
        HttpRequest req;
        req.method = "GET";
        req.path = path;
        req.client = "127.0.0.1";
        req.headers.emplace_back("Authorization", token);
        return nlohmann::json::parse(Ask(req).body, nullptr, false);
    };
    const auto decks = get("/game/userdecks.json")["data"];
    ASSERT_FALSE(decks.empty()) << "a new player has the starter decks";
    const auto subdecks = get("/game/userdecks/" + std::to_string(decks[0].value("id", 0)) + ".json")["data"];
    ASSERT_FALSE(subdecks.empty());
    const auto groups =
        get("/game/subdecks/" + std::to_string(subdecks[0].value("id", 0)) + "/groups.json")["data"];
    ASSERT_FALSE(groups.empty());
    const std::string path = "/game/groups/" + std::to_string(groups[0].value("id", 0)) + "/update_score";
    int score = 0;
    const auto save = [&](int64_t at, const std::string& date) {
        now = at;
        HttpRequest req;
        req.method = "POST";
        req.path = path;
        req.client = "127.0.0.1";
        req.headers.emplace_back("Authorization", token);
        req.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
        req.body =
            "score=" + std::to_string(score += 10) + "&utc_offset=0" + (date.empty() ? "" : "&date=" + date);
        return nlohmann::json::parse(Ask(req).body, nullptr, false).value("success", false);
    };
    // Sent on the 5th, played on the 4th.
    EXPECT_TRUE(save(D0 + 3 * DAY + HOUR, "2026-03-04"));
    EXPECT_TRUE(save(D0 + 3 * DAY + 2 * HOUR, "2026-02-01"))
        << "out of range: the score is saved all the same";
    EXPECT_EQ(
        get("/game/subdecks/" + std::to_string(subdecks[0].value("id", 0)) + "/groups.json")["data"][0].value(
            "score", 0),
        20);
    EXPECT_EQ(Streak(token, D0 + 3 * DAY + 3 * HOUR, "0"), 1) << "the 4th, and no day for February";
    EXPECT_EQ(Played(token, D0 + 3 * DAY + 4 * HOUR, "0").status, 200);
    EXPECT_EQ(Streak(token, D0 + 3 * DAY + 5 * HOUR, "0"), 2);
    // Without a date, a save counts the day it arrives.
    EXPECT_TRUE(save(D0 + 4 * DAY + HOUR, ""));
    EXPECT_EQ(Streak(token, D0 + 4 * DAY + 2 * HOUR, "0"), 3);
}

INSTANTIATE_TEST_SUITE_P(Stores, StreakTest, ::testing::Values("Sqlite", "Postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace kanafall::test
