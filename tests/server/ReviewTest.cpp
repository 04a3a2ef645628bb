// Spaced review: the scheduler's rules as tables of games over days, and the report, due-word and
// count endpoints over both stores with the server's clock in the test's hands.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "DeckImporter.h"
#include "GameApi.h"
#include "GameApiFixture.h"
#include "ReviewReport.h"
#include "ReviewSchedule.h"

namespace kanafall::test {
namespace {

using kanafall::server::GameApi;
using kanafall::server::HttpRequest;
using kanafall::server::HttpResponse;
using kanafall::server::ReviewReport;
using kanafall::server::ReviewSchedule;
using nlohmann::json;
using Outcome = ReviewSchedule::Outcome;

constexpr int64_t HOUR = 3600;
constexpr int64_t DAY = 24 * HOUR;
// 2026-03-02, midnight UTC.
constexpr int64_t DAY0 = 20514;

// The fields are spelled, missed, wrongTries and spellMs, in that order. The tables below rely on
// the grades noted here.
const Outcome QUICK{1, 0, 0, 3000};           // grade 5
const Outcome SLOW{1, 0, 0, 15000};           // grade 4
const Outcome WRONG_TRY{1, 0, 2, 5000};       // grade 3
const Outcome MISSED{0, 1, 1, std::nullopt};  // grade 1

TEST(ReviewScheduleTest, GradesAndEaseFollowTheRules) {
    // The time limit for a 5 is inclusive: 10,000 ms still earns it and 10,001 ms gives 4. A word
    // spelled with no time recorded gets 4, and one neither spelled nor missed counts as a miss.
    const std::pair<Outcome, int> grades[] = {
        {QUICK, 5},
        {SLOW, 4},
        {{1, 0, 0, std::nullopt}, 4},
        {{1, 0, 0, 10000}, 5},
        {{1, 0, 0, 10001}, 4},
        {WRONG_TRY, 3},
        {MISSED, 1},
        // Missed once and spelled when it came back: still a miss.
        {{1, 1, 0, 2000}, 1},
        {{0, 0, 0, std::nullopt}, 1},
    };
    for (const auto& [outcome, grade] : grades)
        EXPECT_EQ(ReviewSchedule::Grade(outcome), grade)
            << outcome.spelled << "/" << outcome.missed << "/" << outcome.wrongTries;
    // EF' = EF + (0.1 - (5-q)(0.08 + (5-q)0.02)) for q = 0 … 5, and never below 1.3.
    const int64_t fromStart[] = {1700, 1960, 2180, 2360, 2500, 2600};
    // Ease is held in thousandths. For q = 3 the change is 0.1 - 2 × (0.08 + 2 × 0.02) = -0.14, so
    // 2500 becomes 2360.
    for (int q = 0; q <= 5; ++q)
        EXPECT_EQ(ReviewSchedule::NextEase(2500, q), fromStart[q]) << q;
    // Grade 1 takes off 540, which would leave 860, so the floor of 1300 applies. The next line
    // shows that an ease on the floor can rise again.
    EXPECT_EQ(ReviewSchedule::NextEase(1400, 1), 1300);
    EXPECT_EQ(ReviewSchedule::NextEase(1300, 5), 1400);
}

// Plays each case's games in order, feeding every resulting state into the next call, so a wrong
// value early on shows in the later rows too.
TEST(ReviewScheduleTest, GamesOverDaysGiveTheIntervalsAndDueDays) {
    struct Game {
        int64_t day;
        Outcome outcome;
        // The state after it.
        int64_t interval, due, ease, repetitions, lapses;
    };
    struct Case {
        const char* name;
        std::vector<Game> games;
    };
    // The first game only learns the word: even a miss leaves the ease at 2500 and counts no
    // lapse. From then on a due game changes the ease first and the interval uses the new value:
    // in the case of passes at 3, 1820 drops to 1680 and 6 × 1.68 = 10.08 gives 10 days. Due days
    // count from the day played, not from the day the word was due, so a word due on day 1 but
    // played on day 5 comes back on day 11.
    const Case cases[] = {
        // Learned on day 0; I(1) = 1, I(2) = 6, then I(n-1) × EF: 6 × 2.5 = 15, 15 × 2.5 = 37.5 → 38.
        {"every repetition graded 4",
         {{0, SLOW, 1, 1, 2500, 0, 0},
          {1, SLOW, 6, 7, 2500, 1, 0},
          {7, SLOW, 15, 22, 2500, 2, 0},
          {22, SLOW, 38, 60, 2500, 3, 0}}},
        // The ease grows by 0.1 each time and the interval uses it: 6 × 2.7 = 16.2, 16 × 2.8 = 44.8.
        {"every repetition graded 5",
         {{0, QUICK, 1, 1, 2500, 0, 0},
          {1, QUICK, 6, 7, 2600, 1, 0},
          {7, QUICK, 16, 23, 2700, 2, 0},
          {23, QUICK, 45, 68, 2800, 3, 0}}},
        // A miss starts the repetitions again from I(1), keeping the ease it lowered.
        {"a miss, then passes at 3",
         {{0, SLOW, 1, 1, 2500, 0, 0},
          {1, SLOW, 6, 7, 2500, 1, 0},
          {7, MISSED, 1, 8, 1960, 0, 1},
          {8, WRONG_TRY, 6, 14, 1820, 1, 1},
          {14, WRONG_TRY, 10, 24, 1680, 2, 1}}},
        {"the ease stops at 1.3",
         {{0, MISSED, 1, 1, 2500, 0, 0},
          {1, MISSED, 1, 2, 1960, 0, 1},
          {2, MISSED, 1, 3, 1420, 0, 2},
          {3, MISSED, 1, 4, 1300, 0, 3},
          {4, SLOW, 6, 10, 1300, 1, 3},
          {10, SLOW, 8, 18, 1300, 2, 3}}},
        // Spelled again before it is due: the schedule stays. Missed before it is due: learned again.
        {"seen before its day",
         {{0, QUICK, 1, 1, 2500, 0, 0},
          {0, QUICK, 1, 1, 2500, 0, 0},
          {1, SLOW, 6, 7, 2500, 1, 0},
          {3, QUICK, 6, 7, 2500, 1, 0},
          {3, MISSED, 1, 4, 1960, 0, 1}}},
        // Played late: a repetition days after its due day is one repetition.
        {"a late repetition",
         {{0, SLOW, 1, 1, 2500, 0, 0}, {5, SLOW, 6, 11, 2500, 1, 0}, {30, SLOW, 15, 45, 2500, 2, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty for a word never seen, which is what makes the first game of each case the
        // learning one.
        std::optional<ReviewSchedule::State> state;
        for (const auto& game : c.games) {
            state = ReviewSchedule::Next(state, game.outcome, game.day);
            SCOPED_TRACE("day " + std::to_string(game.day));
            EXPECT_EQ(state->intervalDays, game.interval);
            EXPECT_EQ(state->dueDay, game.due);
            EXPECT_EQ(state->easeMilli, game.ease);
            EXPECT_EQ(state->repetitions, game.repetitions);
            EXPECT_EQ(state->lapses, game.lapses);
            // The day last seen moves on even when a game before the due day leaves the schedule
            // as it was, as on day 3 of that case.
            EXPECT_EQ(state->lastSeenDay, game.day);
        }
    }
}

// One report that uses the optional fields and repeats a word, then bodies that must each be
// refused as a whole.
TEST(ReviewReportTest, ReadsOnlyWellFormedReports) {
    // Word 5 comes twice and must be merged into one entry: spelled 1 + 1 = 2, with the misses and
    // wrong tries of the first kept because the second names none. The time stays 4200, not 900.
    // For word 6 a null time reads the same as no time.
    auto good = ReviewReport::Read(
        R"({"report":"a-1_B","date":"2026-03-02","utc_offset":-300,"words":[)"
        R"({"id":5,"shown":2,"spelled":1,"missed":1,"wrong_tries":3,"spell_ms":4200},)"
        R"({"id":6,"shown":1,"spelled":0,"missed":1,"spell_ms":null},{"id":5,"spelled":1,"spell_ms":900}]})");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->report, "a-1_B");
    EXPECT_EQ(good->day, DAY0);
    EXPECT_EQ(good->utcOffset, std::optional<int>(-300));
    ASSERT_EQ(good->words.size(), 2u);
    EXPECT_EQ(good->words[0].wordId, 5);
    EXPECT_EQ(good->words[0].outcome.spelled, 2);
    EXPECT_EQ(good->words[0].outcome.missed, 1);
    EXPECT_EQ(good->words[0].outcome.wrongTries, 3);
    EXPECT_EQ(good->words[0].outcome.spellMs, std::optional<int64_t>(4200));
    EXPECT_EQ(good->words[1].outcome.spellMs, std::nullopt);

    // The loop runs to MAX_WORDS inclusive, giving one word more than allowed. The ids are all
    // different, so merging repeated words cannot bring the count back under the limit.
    const std::string many = [] {
        json report = {{"report", "r"}, {"date", "2026-03-02"}, {"words", json::array()}};
        for (size_t i = 0; i <= ReviewReport::MAX_WORDS; ++i)
            report["words"].push_back({{"id", i + 1}});
        return report.dump();
    }();
    const std::string longId =
        json{{"report", std::string(65, 'x')}, {"date", "2026-03-02"}, {"words", json::array()}}.dump();
    // Several entries sit just past a limit: an id of 65 characters, a time of one day plus a
    // millisecond, an offset of 14 hours plus a minute. 18446744073709551615 is the largest
    // unsigned 64-bit number and does not fit a signed one. February 30 has the right form but is
    // no real day.
    const std::string bad[] = {
        "",
        "[]",
        "not json",
        R"({"date":"2026-03-02","words":[]})",
        R"({"report":"","date":"2026-03-02","words":[]})",
        R"({"report":"has space","date":"2026-03-02","words":[]})",
        longId,
        R"({"report":"r","date":"2026-02-30","words":[]})",
        R"({"report":"r","date":"2026-3-2","words":[]})",
        R"({"report":"r","words":[]})",
        R"({"report":"r","date":"2026-03-02","words":{}})",
        R"({"report":"r","date":"2026-03-02","words":[5]})",
        R"({"report":"r","date":"2026-03-02","words":[{"spelled":1}]})",
        R"({"report":"r","date":"2026-03-02","words":[{"id":"5"}]})",
        R"({"report":"r","date":"2026-03-02","words":[{"id":5,"missed":-1}]})",
        R"({"report":"r","date":"2026-03-02","words":[{"id":5,"wrong_tries":1.5}]})",
        R"({"report":"r","date":"2026-03-02","words":[{"id":5,"spelled":18446744073709551615}]})",
        R"({"report":"r","date":"2026-03-02","words":[{"id":5,"spell_ms":86400001}]})",
        R"({"report":"r","date":"2026-03-02","utc_offset":841,"words":[]})",
        R"({"report":"r","date":"2026-03-02","utc_offset":"540","words":[]})",
        many,
    };
    // Only the start of the body is printed, since the one with too many words is very long.
    for (const auto& body : bad)
        EXPECT_FALSE(ReviewReport::Read(body)) << body.substr(0, 120);
    EXPECT_EQ(ReviewReport::FormatDay(DAY0), "2026-03-02");
    // Thirty days after March 2 is April 1, which checks the step over a month's end.
    EXPECT_EQ(ReviewReport::FormatDay(DAY0 + 30), "2026-04-01");
    EXPECT_EQ(ReviewReport::FormatDay(0), "1970-01-01");
}

// A real GameApi on a store of its own, with two small decks and a clock set by hand.
class ReviewApiTest : public GameApiFixture {
  protected:
    // DAY0 counts days since 1970, and times DAY it becomes the fixture's clock in seconds: 20514
    // × 86400 = 1,772,409,600.
    ReviewApiTest() : GameApiFixture("kanafall-review", DAY0 * DAY) {}

    // The fixture calls this before it makes the GameApi. The order of the animals matters: words
    // due on the same day are expected by id, so cat, dog and bird must be stored in this order.
    void FillStore() override {
        Import("Animals", {{"ねこ", "猫", "cat"}, {"いぬ", "犬", "dog"}, {"とり", "鳥", "bird"}});
        Import("Drinks", {{"みず", "水", "water"}});
    }

    struct Entry {
        const char* kana;
        const char* kanji;
        const char* meaning;
    };
    // Puts all entries into one group of a new deck, numbering the rows from 1, and records the
    // ids the store gave out.
    void Import(const std::string& name, const std::vector<Entry>& entries) {
        std::vector<kanafall::server::CsvDeckReader::Row> rows;
        for (const auto& e : entries)
            rows.push_back({rows.size() + 1, "One", 1, e.meaning, e.kana, e.kanji});
        kanafall::server::DeckImporter::DeckInfo info;
        info.name = name;
        info.nativeName = name;
        info.author = "test";
        info.type = "words";
        deckIds[name] = kanafall::server::DeckImporter::Import(*database, info, rows);
        auto connection = database->Acquire();
        // Reads the whole table after each import, so earlier words are simply written again with
        // the same ids. The map is keyed by kana, so no two decks here may share a spelling.
        auto query = connection.Prepare("SELECT id, kana FROM words");
        while (query.Step())
            wordIds[query.Text(1)] = query.Int(0);
    }

    // For requests answered before Handle returns, since the callback writes into a local variable
    // by reference. Logins, which wait for the password pool, need a promise instead.
    HttpResponse Ask(HttpRequest req) {
        req.client = "127.0.0.1";
        std::optional<HttpResponse> answer;
        api->Handle(req, [&answer](HttpResponse res) { answer = std::move(res); });
        EXPECT_TRUE(answer) << req.path << " was not answered at once";
        return answer.value_or(HttpResponse{});
    }
    static std::string Date(int64_t day) { return ReviewReport::FormatDay(day); }

    // One game's report, sent at `at`, of the words named by kana.
    HttpResponse Report(const std::string& token, int64_t at, const std::string& id, const std::string& date,
                        const std::vector<std::pair<std::string, Outcome>>& words,
                        std::optional<int> offset = std::nullopt) {
        // The clock stays at this time after the call, so later code that uses `now` continues
        // from here.
        now = at;
        json body = {{"report", id}, {"date", date}, {"words", json::array()}};
        if (offset) body["utc_offset"] = *offset;
        for (const auto& [kana, o] : words) {
            // A kana that was not imported is sent as id 999999, which lets a test include a word
            // the store does not have. Checking count() first keeps operator[] from adding that
            // kana to the map.
            json word = {{"id", wordIds.count(kana) ? wordIds[kana] : 999999},
                         {"shown", 1},
                         {"spelled", o.spelled},
                         {"missed", o.missed},
                         {"wrong_tries", o.wrongTries}};
            // Without a time the field is left out altogether, not sent as null.
            if (o.spellMs) word["spell_ms"] = *o.spellMs;
            body["words"].push_back(word);
        }
        HttpRequest req;
        req.method = "POST";
        req.path = "/game/reviews";
        req.headers.emplace_back("Authorization", token);
        req.headers.emplace_back("Content-Type", "application/json");
        req.body = body.dump();
        return Ask(req);
    }
    // The next due dates a report answered, by kana.
    std::map<std::string, std::string> DueDates(const HttpResponse& res) {
        auto body = json::parse(res.body, nullptr, false);
        EXPECT_EQ(res.status, 200) << res.body;
        // Turns the ids answered back into kana by searching wordIds. An id that was not imported
        // is left out of the result.
        std::map<std::string, std::string> due;
        for (const auto& item : body.value("data", json::array()))
            for (const auto& [kana, id] : wordIds)
                if (id == item.value("id", int64_t{0})) due[kana] = item.value("due", "");
        return due;
    }
    json Get(const std::string& token, int64_t at, const std::string& path, const std::string& offset = "") {
        now = at;
        HttpRequest req;
        req.method = "GET";
        // With no question mark, find gives npos and substr(0, npos) is the whole path, so the
        // same code serves paths with and without a query.
        auto q = path.find('?');
        req.path = path.substr(0, q);
        if (q != std::string::npos)
            req.query = kanafall::server::FormCodec::ParseUrlEncoded(path.substr(q + 1));
        req.headers.emplace_back("Authorization", token);
        // The offset travels as a header here, while a report carries it in its body.
        if (!offset.empty()) req.headers.emplace_back("UTC-Offset", offset);
        return json::parse(Ask(req).body, nullptr, false);
    }
    // The kana of the due words, in the order answered.
    std::vector<std::string> DueKana(const std::string& token, int64_t at, const std::string& query = "") {
        std::vector<std::string> kana;
        // value() returns a copy, so the loop does not depend on the temporary answer. An answer
        // without "data" reads as no words due.
        for (const auto& w : Get(token, at, "/game/reviews/due.json" + query).value("data", json::array()))
            kana.push_back(w.value("kana", ""));
        return kana;
    }

    std::map<std::string, int64_t> deckIds;
    // Filled by Import for each test's own store. Tests name words by kana because the ids are the
    // store's to choose.
    std::map<std::string, int64_t> wordIds;
};

// Follows four words through eight days, checking after each report both the dates it answers and
// what the due and count endpoints then say.
TEST_P(ReviewApiTest, AWeekOfGamesBringsEachWordBackOnItsDay) {
    std::string token = NewPlayer();
    const int64_t noon = 12 * HOUR;
    // Day 0: a cat spelled, a dog missed, a bird spelled after a wrong try: all learned today.
    auto day0 =
        DueDates(Report(token, DAY0 * DAY + noon, "g1", Date(DAY0),
                        {{"ねこ", QUICK}, {"いぬ", MISSED}, {"とり", WRONG_TRY}, {"nothing", QUICK}}));
    // All three come back the next day, since a first game gives one day whatever its grade. The
    // unknown word is missing from the answer but does not spoil the rest of the report.
    EXPECT_EQ(day0, (std::map<std::string, std::string>{
                        {"ねこ", Date(DAY0 + 1)}, {"いぬ", Date(DAY0 + 1)}, {"とり", Date(DAY0 + 1)}}));
    auto counts = Get(token, DAY0 * DAY + noon, "/game/reviews.json");
    EXPECT_EQ(counts.value("seen", -1), 3);
    // Seen but not due: the words learned today wait until tomorrow.
    EXPECT_EQ(counts.value("due", -1), 0);
    EXPECT_EQ(counts.value("today", ""), Date(DAY0));
    EXPECT_TRUE(DueKana(token, DAY0 * DAY + noon).empty());

    // Day 1: all three due, oldest first and then by id; one missed again.
    EXPECT_EQ(DueKana(token, (DAY0 + 1) * DAY), (std::vector<std::string>{"ねこ", "いぬ", "とり"}));
    EXPECT_EQ(DueKana(token, (DAY0 + 1) * DAY, "?limit=2").size(), 2u);
    auto day1 = DueDates(Report(token, (DAY0 + 1) * DAY + noon, "g2", Date(DAY0 + 1),
                                {{"ねこ", SLOW}, {"いぬ", SLOW}, {"とり", MISSED}}));
    // Cat and dog pass their first repetition and get six days, 1 + 6 = 7. The dog's miss on day 0
    // makes no difference, as it was the learning game. The bird's miss on day 1 brings it back on
    // day 2.
    EXPECT_EQ(day1, (std::map<std::string, std::string>{
                        {"ねこ", Date(DAY0 + 7)}, {"いぬ", Date(DAY0 + 7)}, {"とり", Date(DAY0 + 2)}}));
    // Day 2: only the bird; day 3 nothing; day 7 the other two.
    EXPECT_EQ(DueKana(token, (DAY0 + 2) * DAY), (std::vector<std::string>{"とり"}));
    // Passing on day 2 moves the bird to day 2 + 6 = 8, which is why it is absent on day 7 and
    // last in the list on day 8. DueDates is called here only for its check that the report was
    // accepted.
    DueDates(Report(token, (DAY0 + 2) * DAY + noon, "g3", Date(DAY0 + 2), {{"とり", SLOW}}));
    EXPECT_TRUE(DueKana(token, (DAY0 + 3) * DAY).empty());
    EXPECT_EQ(Get(token, (DAY0 + 3) * DAY, "/game/reviews.json").value("due", -1), 0);
    EXPECT_EQ(DueKana(token, (DAY0 + 7) * DAY), (std::vector<std::string>{"ねこ", "いぬ"}));
    EXPECT_EQ(DueKana(token, (DAY0 + 8) * DAY), (std::vector<std::string>{"ねこ", "いぬ", "とり"}));

    // Per deck: only decks with a word seen, the totals their sum.
    DueDates(Report(token, (DAY0 + 7) * DAY + noon, "g4", Date(DAY0 + 7), {{"みず", QUICK}}));
    auto week = Get(token, (DAY0 + 8) * DAY, "/game/reviews.json");
    EXPECT_EQ(week.value("seen", -1), 4);
    // Cat and dog have waited since day 7, while the bird and the water learned on day 7 fall due
    // on day 8. No interval is longer than six days yet, so nothing counts as learned.
    EXPECT_EQ(week.value("due", -1), 4);
    EXPECT_EQ(week.value("learned", -1), 0);
    ASSERT_EQ(week["decks"].size(), 2u) << week.dump();
    std::map<int64_t, int64_t> duePerDeck;
    for (const auto& d : week["decks"])
        duePerDeck[d.value("id", int64_t{0})] = d.value("due", int64_t{-1});
    EXPECT_EQ(duePerDeck, (std::map<int64_t, int64_t>{{deckIds["Animals"], 3}, {deckIds["Drinks"], 1}}));

    // Another player has nothing of it.
    std::string other = NewPlayer();
    EXPECT_TRUE(DueKana(other, (DAY0 + 8) * DAY).empty());
    EXPECT_EQ(Get(other, (DAY0 + 8) * DAY, "/game/reviews.json").value("seen", -1), 0);
}

// Plays one word at grade 4 on exactly its due days, so its intervals are 1, 6, 15 and 38 days.
// Fifteen is still under 21, so the count changes only with the game on day 22.
TEST_P(ReviewApiTest, AWordIsLearnedOnceItsIntervalReachesThreeWeeks) {
    std::string token = NewPlayer();
    const int64_t days[] = {0, 1, 7, 22};
    const int64_t learned[] = {0, 0, 0, 1};
    for (size_t i = 0; i < 4; ++i) {
        int64_t day = DAY0 + days[i];
        std::string id = "g";
        id += std::to_string(i);
        DueDates(Report(token, day * DAY, id, Date(day), {{"ねこ", SLOW}}));
        EXPECT_EQ(Get(token, day * DAY, "/game/reviews.json").value("learned", -1), learned[i]) << days[i];
    }
}

// A client that got no answer may send its report again, so a report id already taken from a
// player must not be counted twice.
TEST_P(ReviewApiTest, AReportSentAgainChangesNothing) {
    std::string token = NewPlayer();
    DueDates(Report(token, DAY0 * DAY, "first", Date(DAY0), {{"ねこ", SLOW}}));
    auto once = DueDates(Report(token, (DAY0 + 1) * DAY, "second", Date(DAY0 + 1), {{"ねこ", SLOW}}));
    EXPECT_EQ(once["ねこ"], Date(DAY0 + 7));
    // The same report again, even a day later or with a miss in it, answers the state as it is.
    auto again = DueDates(Report(token, (DAY0 + 2) * DAY, "second", Date(DAY0 + 1), {{"ねこ", MISSED}}));
    // Had the miss been counted on day 1 or day 2, the word would be due by day 3 at the latest,
    // and the check on day 6 would find it.
    EXPECT_EQ(again["ねこ"], Date(DAY0 + 7));
    EXPECT_TRUE(DueKana(token, (DAY0 + 6) * DAY).empty());
    // Another player's report of the same id is theirs.
    std::string other = NewPlayer();
    EXPECT_EQ(DueDates(Report(other, DAY0 * DAY, "second", Date(DAY0), {{"ねこ", SLOW}}))["ねこ"],
              Date(DAY0 + 1));
}

// All reports are sent at the same moment, so only the claimed date and the offset decide whether
// a report is taken.
TEST_P(ReviewApiTest, TheDateIsTheGamesOwnWithinTheLastWeek) {
    std::string token = NewPlayer();
    // 16:00 UTC on day 0 is 01:00 on day 1 in Japan.
    const int64_t at = DAY0 * DAY + 16 * HOUR;
    struct Case {
        const char* name;
        std::string date;
        std::optional<int> offset;
        int status;
    };
    // An offset of 540 minutes turns 16:00 into 25:00, so day 1 has begun there while it is still
    // tomorrow in UTC. Seven days back is the last date accepted. The order of the rows matters
    // too, as the accepted ones build the schedule checked at the end.
    const Case cases[] = {
        {"today in UTC", Date(DAY0), std::nullopt, 200},
        {"tomorrow in UTC", Date(DAY0 + 1), std::nullopt, 422},
        {"today in Japan", Date(DAY0 + 1), 540, 200},
        {"a week back", Date(DAY0 - 7), std::nullopt, 200},
        {"eight days back", Date(DAY0 - 8), std::nullopt, 422},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string id = "d";
        // Each report needs an id of its own; with a repeated one the later accepted reports would
        // count as sent again and change nothing.
        id += std::to_string(++n);
        auto res = Report(token, at, id, c.date, {{"みず", QUICK}}, c.offset);
        EXPECT_EQ(res.status, c.status) << res.body;
        auto body = json::parse(res.body, nullptr, false);
        // An accepted answer may leave "success" out, but a refused one has to say false.
        EXPECT_EQ(body["auth"].value("success", true), c.status == 200) << res.body;
        if (c.status == 422) {
            EXPECT_EQ(body["auth"].value("error", ""), GameApi::DAY_OUT_OF_RANGE);
        }
    }
    // Learned on day 0 (UTC), repeated on day 1 (Japan's date), seen again on an older date: due
    // on day 7, whichever zone asks; the refused reports counted nothing.
    EXPECT_TRUE(DueKana(token, (DAY0 + 6) * DAY).empty());
    // 16:00 UTC on day 6 is 01:00 on day 7 at this offset, so the word is already due there, while
    // the check above, made in UTC on day 6, finds nothing.
    EXPECT_EQ(Get(token, (DAY0 + 6) * DAY + 16 * HOUR, "/game/reviews/due.json", "540")["data"].size(), 1u);
    EXPECT_EQ(DueKana(token, (DAY0 + 7) * DAY), std::vector<std::string>{"みず"});
}

// Covers requests without a valid login, then requests from a real player whose content is wrong.
TEST_P(ReviewApiTest, RefusesStrangersAndMalformedRequests) {
    std::string token = NewPlayer();
    auto refused = Report("not a token", now, "r", Date(DAY0), {{"ねこ", QUICK}});
    // The status is read from the body, not from the HTTP answer. Reports and due words carry it
    // under "auth", the counts endpoint at the top level.
    EXPECT_EQ(json::parse(refused.body)["auth"].value("status", 0), 401);
    EXPECT_EQ(Get("", now, "/game/reviews.json").value("status", 0), 401);
    EXPECT_EQ(Get("", now, "/game/reviews/due.json")["auth"].value("status", 0), 401);
    HttpRequest req;
    req.method = "POST";
    req.path = "/game/reviews";
    req.headers.emplace_back("Authorization", token);
    // The id is a string, so the whole report is refused even though the rest is well formed.
    req.body = R"({"report":"r","date":"2026-03-02","words":[{"id":"1"}]})";
    EXPECT_EQ(Ask(req).status, 400);
    // The offset must be a number of minutes; the name of a time zone is refused.
    EXPECT_EQ(Get(token, now, "/game/reviews.json", "Asia/Tokyo").value("status", 0), 400);
    // Checks that none of the refused reports left a word behind for this player.
    EXPECT_EQ(Get(token, now, "/game/reviews.json").value("seen", -1), 0);
}

// Runs each ReviewApiTest case once per store and uses the store's name as the suffix of the
// test's name.
INSTANTIATE_TEST_SUITE_P(Stores, ReviewApiTest, ::testing::Values("Sqlite", "Postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace kanafall::test
