// A learner's week of spaced review over days the test moves by hand: the game in this process,
// talking to the server's own endpoints (GameApi on a SQLite store in a temporary folder); the
// game's clock and the server's are the same clock. Each day the main menu's "Review due" count
// and the review game's words are the ones the rules bring back; a report made offline goes once
// the server is back, and a second device of the same player sees the same count.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "AccountStore.h"
#include "Database.h"
#include "GameApi.h"
#include "PasswordPool.h"
#include "Secrets.h"
#include "SeedLoader.h"
#include "ingame/ReviewPanel.h"
#include "ingame/Word.h"
#include "ingame/WordSpawner.h"
#include "net/ReviewQueue.h"
#include "platform/core/PrefsStore.h"
#include "platform/core/System.h"
#include "platform/core/Value.h"
#include "playfield/AI.h"
#include "playfield/WordAPI.h"
#include "tests/e2e/DriverGame.h"
#include "tests/e2e/InProcessServer.h"
#include "tests/e2e/PlayerInJapan.h"
#include "tests/platform_services/TempDir.h"

namespace {

namespace server = kanafall::server;
using e2e::DOMAIN;
using e2e::InProcessServer;

constexpr std::int64_t DAY = 86400;

class ReviewWeek : public e2e::PlayerInJapan {
  protected:
    void SetUp() override {
        PlayerInJapan::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // Three words of the catalogue, by kana.
        auto connection = database->Acquire();
        auto query = connection.Prepare("SELECT id, meaning, kana, kanji FROM words ORDER BY id LIMIT 3");
        kf::Value data = kf::Value::MakeArray();
        while (query.Step()) {
            kf::Value word = kf::Value::MakeObject();
            word.Set("id", query.Int(0));
            word.Set("meaning", query.Text(1));
            word.Set("kana", query.Text(2));
            word.Set("kanji", query.Text(3));
            kana[static_cast<int>(query.Int(0))] = query.Text(2);
            data.Push(std::move(word));
        }
        ASSERT_EQ(kana.size(), 3u);
        kf::Value auth = kf::Value::MakeObject();
        auth.Set("success", true);
        auth.Set("status", 200);
        kf::Value body = kf::Value::MakeObject();
        body.Set("auth", std::move(auth));
        body.Set("data", std::move(data));
        threeWords = body.Dump();

        OpenGame();
    }

    std::string DueOnMenu() {
        game->Load("3-Main Menu");
        game->Idle();
        return game->Text("ReviewDueButton");
    }
    // The kana of the words the bank holds now.
    std::set<std::string> InBank() {
        std::set<std::string> out;
        for (Word* w : AI::ai->GetWordsInPlay())
            out.insert(w->kana);
        return out;
    }
    // Spells (as a correct entry does) or lets go unspelled (as lightning does) the word in the bank.
    void Spell(const std::string& word, bool spelled) {
        for (Word* w : AI::ai->GetWordsInPlay())
            if (w->kana == word) {
                if (spelled) WordSpawner::item->ShowKanji(*w);
                WordSpawner::item->RemoveFoundWord(*w);
                game->Step(2.0);
                return;
            }
        ADD_FAILURE() << word << " is not in the bank";
    }
    void LeaveStudyGame() {
        game->Tap("Pause Button");
        game->Step(0.1);
        game->Tap("PauseOverlay(Clone)/Library Button/Button");
        game->Step(0.1);
        game->Tap("ExitPopup(Clone)/YesButton");
        game->Idle();
    }
    std::string Kana(int index) {
        auto it = kana.begin();
        std::advance(it, index);
        return it->second;
    }

    std::map<int, std::string> kana;
    std::string threeWords;
};

TEST_F(ReviewWeek, EachDayTheDueWordsAreTheOnesTheRulesBringBack) {
    const std::string a = Kana(0), b = Kana(1), c = Kana(2);
    // Monday: nothing seen yet. A study game of three words: one spelled, two missed, all learned.
    EXPECT_EQ(DueOnMenu(), "Review due: 0");
    WordAPI::practiceWordsJSON = threeWords;
    game->Load("6-Game");
    game->Step(0.5);
    ASSERT_NE(AI::ai.Get(), nullptr);
    EXPECT_EQ(InBank(), (std::set<std::string>{a, b, c}));
    Spell(a, true);
    LeaveStudyGame();
    EXPECT_EQ(DueOnMenu(), "Review due: 0") << "learned today, due tomorrow";

    // Tuesday: all three are due; the review game deals them, and each is spelled.
    now += DAY;
    EXPECT_EQ(DueOnMenu(), "Review due: 3");
    game->Tap("ReviewDueButton");
    game->Idle();
    game->Step(0.5);
    ASSERT_EQ(game->Screen(), "6-Game");
    EXPECT_EQ(InBank(), (std::set<std::string>{a, b, c}));
    for (const std::string& word : {a, b, c})
        Spell(word, true);
    LeaveStudyGame();

    // Wednesday: none due (the next interval is six days). Offline, a game misses the first word:
    // its report waits in the queue.
    now += DAY;
    EXPECT_EQ(DueOnMenu(), "Review due: 0");
    serverSide->offline = true;
    WordAPI::practiceWordsJSON = threeWords;
    game->Load("6-Game");
    game->Step(0.5);
    Spell(a, false);
    Spell(b, true);
    Spell(c, true);
    LeaveStudyGame();
    EXPECT_EQ(ReviewQueue(gameDir.Path()).Reports().size(), 1u);

    // Thursday, online again: the first answered request sends the report once; the missed word is
    // due again, the other two wait for next Monday.
    now += DAY;
    serverSide->offline = false;
    serverSide->sent.clear();
    game->Load("3-Main Menu");
    game->Idle();
    game->Tap("LibraryButton");
    game->Idle();
    EXPECT_TRUE(ReviewQueue(gameDir.Path()).Reports().empty());
    EXPECT_EQ(std::count_if(serverSide->sent.begin(), serverSide->sent.end(),
                            [](const std::string& s) { return s.starts_with("POST /game/reviews "); }),
              1);
    EXPECT_EQ(DueOnMenu(), "Review due: 1");
    game->Tap("ReviewDueButton");
    game->Idle();
    game->Step(0.5);
    EXPECT_EQ(InBank(), (std::set<std::string>{a}));
    Spell(a, true);
    LeaveStudyGame();
    EXPECT_EQ(DueOnMenu(), "Review due: 0");

    // A second device of the same player (another data folder) sees the same count next Monday:
    // the two words spelled on Tuesday (6 days on); the first word, spelled on Thursday, waits.
    now += 4 * DAY;
    EXPECT_EQ(DueOnMenu(), "Review due: 2");
    game.reset();
    kf::test::TempDir otherDir;
    game = std::make_unique<e2e::Game>(otherDir.Path());
    auto transport = std::make_unique<InProcessServer>(*api);
    serverSide = transport.get();
    game->engine.SetHttpBackend(std::move(transport));
    game->engine.Prefs().SetString("auth_token", token);
    game->engine.Prefs().SetString("player_email", "aki@school.example");
    EXPECT_EQ(DueOnMenu(), "Review due: 2");
    EXPECT_TRUE(kf::Log::TakeErrors().empty());
}

}  // namespace
