// The spaced review on the game's screens over a scripted server: the main menu's due count (the
// server's, else the kept one), the review game of the due words with a missed word coming back
// once, and the report of a game's words, queued until the server has stored it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ingame/Word.h"
#include "ingame/WordSpawner.h"
#include "menus/Deck.h"
#include "menus/ReviewDue.h"
#include "net/ReviewQueue.h"
#include "net/ReviewRequests.h"
#include "platform/core/PrefsStore.h"
#include "platform/core/System.h"
#include "platform/core/Value.h"
#include "platform/core/ui/Label.h"
#include "playfield/AI.h"
#include "state/PlayerPrefsManager.h"
#include "tests/net/NetFixture.h"
#include "tests/platform_services/TempDir.h"

namespace net_test {
namespace {

// 2027-01-02 12:00 UTC.
constexpr std::int64_t JAN_2 = 1798891200;

constexpr const char* DUE_WORDS = R"([{"id":11,"meaning":"cat","kana":"ねこ","kanji":"猫"},
  {"id":12,"meaning":"dog","kana":"いぬ","kanji":"犬"}])";

class ReviewFlowTest : public NetTest {
  protected:
    void SetUp() override {
        NetTest::SetUp();
        server->answerReviews = false;
        kf::System::SetClock([] { return JAN_2; });
        PlayerPrefsManager::SetAuthToken("tok-7");
        PlayerPrefsManager::SetPlayerEmail("aki@example.com");
    }
    void TearDown() override {
        kf::System::SetClock({});
        NetTest::TearDown();
    }
    std::filesystem::path PrefsFile() const override { return dataDir.Path() / "settings.json"; }

    // The main menu asks for the counts at once; answers them with `due`.
    void OpenMenu(int due) {
        Load("3-Main Menu");
        ASSERT_FALSE(server->Idle());
        const kf::HttpRequest& counts = server->Waiting();
        EXPECT_EQ(counts.url, std::string(DOMAIN) + "/game/reviews.json");
        EXPECT_EQ(Header(counts, "Authorization"), "tok-7");
        EXPECT_EQ(Header(counts, "UTC-Offset"), std::to_string(kf::System::UtcOffsetMinutes()));
        Reply(R"({"auth":{"success":true,"status":200,"error":""},"seen":9,"learned":1,"due":)" +
              std::to_string(due) + R"(,"decks":[]})");
    }
    // Opens a review game of DUE_WORDS from the main menu.
    void StartReviewGame() {
        OpenMenu(2);
        Tap("ReviewDueButton");
        ASSERT_FALSE(server->Idle());
        EXPECT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/reviews/due.json?limit=200");
        Reply(ListBody(true, 200, DUE_WORDS));
        Frames(3);
        ASSERT_EQ(Screen(), "6-Game");
        ASSERT_NE(AI::ai.Get(), nullptr);
    }
    Word* InBank(int id) {
        for (Word* w : AI::ai->GetWordsInPlay())
            if (w->id == id) return w;
        return nullptr;
    }
    // The waiting request is a report; its words by id.
    std::vector<kf::Value> ReportWords() {
        EXPECT_FALSE(server->Idle());
        if (server->Idle()) return {};
        const kf::HttpRequest& report = server->Waiting();
        EXPECT_EQ(report.method, "POST");
        EXPECT_EQ(report.url, std::string(DOMAIN) + "/game/reviews");
        auto body = kf::Value::Parse(report.body);
        EXPECT_TRUE(body && body->Find("words")) << report.body;
        std::vector<kf::Value> words;
        if (body && body->Find("words"))
            for (const kf::Value& w : body->Find("words")->Items())
                words.push_back(w);
        return words;
    }
    static std::int64_t Member(const kf::Value& v, const char* key) {
        const kf::Value* m = v.Find(key);
        return m ? m->AsInt(-1) : -1;
    }
    std::vector<QueuedReport> Queued() const { return ReviewQueue(dataDir.Path()).Reports(); }

    kf::test::TempDir dataDir;
};

TEST_F(ReviewFlowTest, TheMenuShowsTheServersCountAndKeepsItForWhenTheServerIsAway) {
    OpenMenu(7);
    EXPECT_EQ(Text("ReviewDueButton"), "Review due: 7");
    EXPECT_EQ(Prefs().GetInt(ReviewRequests::KEPT_DUE_KEY, -1), 7);
    // Next visit, no connection: the kept count stays on show.
    Load("3-Main Menu");
    EXPECT_EQ(Text("ReviewDueButton"), "Review due: 7");
    server->FailConnection();
    Frames(1);
    EXPECT_EQ(Text("ReviewDueButton"), "Review due: 7");
    EXPECT_FALSE(Find("ReviewDueButton")->GetComponent<ReviewDue>()->fromServer);
    EXPECT_EQ(Popup(), nullptr);
    // Without a login nothing is asked.
    PlayerPrefsManager::SetAuthToken("");
    Load("3-Main Menu");
    EXPECT_TRUE(server->Idle());
}

TEST_F(ReviewFlowTest, TheProfileShowsWordsLearnedOfSeenAndDueOnceTheServerAnswers) {
    Load("3a-Profile");
    ASSERT_FALSE(server->Idle());
    EXPECT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/reviews.json");
    EXPECT_FALSE(Find("StatLearned")->ActiveInHierarchy());
    EXPECT_FALSE(Find("StatDue")->ActiveInHierarchy());
    Reply(R"({"auth":{"success":true,"status":200,"error":""},"seen":9,"learned":2,"due":5,"decks":[]})");
    EXPECT_TRUE(Find("StatLearned")->ActiveInHierarchy());
    EXPECT_EQ(Text("StatLearned/Value"), "2 of 9");
    EXPECT_EQ(Text("StatDue/Value"), "5");
    // A refusal leaves the rows hidden.
    Load("3a-Profile");
    Reply(R"({"auth":{"success":false,"status":500,"error":"5000"}})");
    EXPECT_FALSE(Find("StatDue")->ActiveInHierarchy());
}

TEST_F(ReviewFlowTest, LibraryRowsSayHowManyOfTheirWordsAreDue) {
    ResponseDetails::decksJSON =
        ListBody(true, 200,
                 R"([{"id":4,"count":40,"name":"Animals","author":"Aki","type":"Books","cover_url":""},)"
                 R"({"id":9,"count":12,"name":"Food","author":"Aki","type":"Books","cover_url":""}])");
    Load("4-Library");
    SkipCovers();
    ASSERT_FALSE(server->Idle());
    EXPECT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/reviews.json");
    Reply(
        R"({"auth":{"success":true,"status":200,"error":""},"due":12,"decks":[{"id":4,"due":12,"seen":20}]})");
    std::map<int, std::string> due;
    for (kf::Object* row : Find("Content")->Children())
        if (auto* deck = row->GetComponent<Deck>())
            due[deck->deckId] = row->FindChild("Due")->GetComponent<kf::Label>()->Text();
    EXPECT_EQ(due, (std::map<int, std::string>{{4, "12 due"}, {9, ""}}));
}

TEST_F(ReviewFlowTest, AReviewGameDealsTheDueWordsAndAMissedWordComesBackOnce) {
    StartReviewGame();
    EXPECT_FALSE(AI::ai->challengeMode);
    WordSpawner* bank = WordSpawner::item.Get();
    ASSERT_NE(bank, nullptr);
    ASSERT_NE(InBank(11), nullptr);
    ASSERT_NE(InBank(12), nullptr);
    // The cat leaves the bank unspelled (as a lightning strike takes it): it is next to come.
    bank->RemoveFoundWord(*InBank(11));
    ASSERT_FALSE(bank->nextWordIds.empty());
    EXPECT_EQ(bank->nextWordIds.front(), 11);
    Frames(120);
    ASSERT_NE(InBank(11), nullptr);
    // Missed again, it comes back no sooner than any other word.
    const std::size_t queued = bank->nextWordIds.size();
    bank->RemoveFoundWord(*InBank(11));
    EXPECT_EQ(bank->nextWordIds.size(), queued);
    // The dog is spelled (its kanji shown, then it leaves).
    Frames(120);
    Word* dog = InBank(12);
    ASSERT_NE(dog, nullptr);
    bank->ShowKanji(*dog);
    bank->RemoveFoundWord(*dog);
    Frames(30);

    // Leaving the study game reports its words, once, queued first.
    Tap("Pause Button");
    Frames(1);
    Tap("PauseOverlay(Clone)/Library Button/Button");
    Frames(1);
    Tap("ExitPopup(Clone)/YesButton");
    Frames(1);
    auto words = ReportWords();
    ASSERT_EQ(words.size(), 2u);
    ASSERT_EQ(Queued().size(), 1u);
    // An answer to another request meanwhile starts the queued sends: the report on its way is not
    // sent a second time.
    Tap("ReviewOverlay(Clone)/Close Button");
    Frames(1);
    ASSERT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/reviews");
    server->ReplyNewest(ListBody(true, 200));
    Frames(2);
    EXPECT_EQ(Screen(), "4-Library");
    EXPECT_EQ(server->WaitingFor("/game/reviews"), 1u);
    const kf::Value& cat = Member(words[0], "id") == 11 ? words[0] : words[1];
    const kf::Value& dogReport = Member(words[0], "id") == 12 ? words[0] : words[1];
    // Each showing of the cat was a miss: twice taken, and in the bank when the game was left
    // (a two-word list comes round again).
    EXPECT_GE(Member(cat, "shown"), 2);
    EXPECT_EQ(Member(cat, "missed"), Member(cat, "shown"));
    EXPECT_EQ(Member(cat, "spelled"), 0);
    EXPECT_EQ(Member(dogReport, "spelled"), 1);
    EXPECT_EQ(Member(dogReport, "missed"), 0);
    EXPECT_GE(Member(dogReport, "spell_ms"), 0);
    Reply(ListBody(true, 200, R"([{"id":11,"due":"2027-01-03","interval":1}])"));
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(ReviewRequests::nextDue[11], "2027-01-03");
    EXPECT_EQ(server->WaitingFor("/game/reviews"), 0u) << "reported once";
}

TEST_F(ReviewFlowTest, AReportThatCouldNotBeSentGoesOnceWithTheNextAnsweredRequest) {
    ResponseDetails::selectedSubdeckID = 3;
    Load("6-Game");
    Tap("Challenge Button");
    Reply(ListBody(true, 200, DUE_WORDS));
    Frames(2);
    ASSERT_NE(AI::ai.Get(), nullptr);
    AI::ai->GameOver();
    Frames(30);
    // The day played first (it answers), then the report, whose connection fails.
    ASSERT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/played");
    Reply(R"({"success":true,"status":200})");
    ASSERT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/reviews");
    const std::string body = server->Waiting().body;
    server->FailConnection();
    Frames(1);
    ASSERT_EQ(Queued().size(), 1u);
    EXPECT_EQ(Queued().front().body, body);
    EXPECT_EQ(Queued().front().email, "aki@example.com");
    // A refusal that may change (a failing server) keeps it too.
    Load("3-Main Menu");
    ASSERT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/reviews.json");
    server->Reply(R"({"auth":{"success":true,"status":200,"error":""},"due":2})");
    Frames(1);
    Tap("LibraryButton");
    ASSERT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/userdecks.json?page=1");
    Reply(ListBody(true, 200));
    ASSERT_FALSE(server->Idle());
    EXPECT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/reviews");
    EXPECT_EQ(server->Waiting().body, body);
    server->Reply("", 503);
    Frames(1);
    EXPECT_EQ(Queued().size(), 1u);
    kf::Log::TakeErrors();
    // The next answered request sends it again; stored, it leaves the queue and goes no more.
    Load("3-Main Menu");
    server->Reply(R"({"auth":{"success":true,"status":200,"error":""},"due":2})");
    Frames(1);
    Tap("LibraryButton");
    Reply(ListBody(true, 200));
    ASSERT_FALSE(server->Idle());
    EXPECT_EQ(server->Waiting().body, body);
    Reply(ListBody(true, 200));
    EXPECT_TRUE(Queued().empty());
    EXPECT_FALSE(std::filesystem::exists(dataDir.Path() / ReviewQueue::FILE_NAME));
    Load("4-Library");
    Frames(5);
    EXPECT_TRUE(server->Idle() || server->Waiting().url != std::string(DOMAIN) + "/game/reviews");
}

}  // namespace
}  // namespace net_test
