// The kept word lists and the queued score saves: their files and bounds, and the game's screens
// over a scripted server with the settings in a data folder: when "Play offline" is offered and
// what it starts, and when a waiting save goes.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "net/ScoreQueue.h"
#include "net/WordListCache.h"
#include "platform/core/Log.h"
#include "state/PlayerPrefsManager.h"
#include "tests/net/NetFixture.h"
#include "tests/platform_services/TempDir.h"

namespace net_test {
namespace {

// Two entries in the shape of a word list, placed by ListBody in the data part of an answer.
constexpr const char* WORDS = R"([{"id":1,"meaning":"cat","kana":"ねこ","kanji":"猫"},
  {"id":2,"meaning":"dog","kana":"いぬ","kanji":"犬"}])";

// The mask drops the file type and keeps the permission and special bits, so a plain owner-only
// file gives 0600. A file that can't be read gives 0, which fails the comparison as well.
mode_t ModeOf(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

TEST(WordListCacheFile, KeepsTheTenNewestListsNewestFirstAndNoneTooLong) {
    kf::test::TempDir dir;
    const WordListCache cache(dir.Path());
    // One list more than the cache holds: group/1 is pushed out, leaving group/11 down to group/2.
    for (int i = 1; i <= 11; ++i)
        cache.Remember("group/" + std::to_string(i), "body " + std::to_string(i));
    std::vector<std::string> expected;
    for (int i = 11; i >= 2; --i)
        expected.push_back("group/" + std::to_string(i));
    EXPECT_EQ(cache.Keys(), expected);
    EXPECT_FALSE(cache.Find("group/1"));
    EXPECT_EQ(ModeOf(dir / WordListCache::FILE_NAME), 0600u);

    // Fetched again: the new body, at the front, and still ten.
    cache.Remember("group/5", "body 5 again");
    EXPECT_EQ(cache.Keys().front(), "group/5");
    EXPECT_EQ(cache.Keys().size(), 10u);
    EXPECT_EQ(cache.Find("group/5").value_or("<none>"), "body 5 again");

    // One byte over the limit: the list is refused outright and the lists already kept stay in
    // their order.
    cache.Remember("random", std::string(WordListCache::MAX_LIST_BYTES + 1, 'x'));
    EXPECT_FALSE(cache.Find("random"));
    EXPECT_EQ(cache.Keys().front(), "group/5");

    // Big lists: the oldest go until the file fits; the newest is always there.
    const std::string big(WordListCache::MAX_LIST_BYTES - 16, 'w');
    for (int i = 0; i < 6; ++i)
        cache.Remember("subdeck/" + std::to_string(i), big);
    EXPECT_LE(std::filesystem::file_size(dir / WordListCache::FILE_NAME), WordListCache::MAX_FILE_BYTES);
    const auto keys = cache.Keys();
    EXPECT_EQ(keys.front(), "subdeck/5");
    EXPECT_LT(keys.size(), 6u);
    // Dropping old lists and refusing a long one are normal events and must not be logged as
    // errors.
    EXPECT_TRUE(kf::Log::TakeErrors().empty());

    // Without a data folder nothing is kept.
    const WordListCache nowhere{std::filesystem::path()};
    nowhere.Remember("group/1", "body");
    EXPECT_TRUE(nowhere.Keys().empty());
}

TEST(WordListCacheFile, ADamagedFileIsNotUsedAndTheNextListReplacesIt) {
    // This test has no fixture to silence the log, so it turns the echo off itself and back on at
    // the end.
    kf::Log::SetEcho(false);
    kf::test::TempDir dir;
    // The JSON breaks off inside the body. The temporary stream closes at the end of the
    // statement, so the text is on disk before the cache looks.
    std::ofstream(dir / WordListCache::FILE_NAME) << R"({"lists":[{"key":"group/1","body":)";
    const WordListCache cache(dir.Path());
    EXPECT_FALSE(cache.Find("group/1"));
    // The damage is reported with one line, and the list counts as not found.
    EXPECT_EQ(kf::Log::TakeErrors().size(), 1u);
    cache.Remember("group/2", "body 2");
    EXPECT_EQ(cache.Keys(), std::vector<std::string>{"group/2"});
    // The stream created the file with the process's default mode; replacing it must still end in
    // owner-only access.
    EXPECT_EQ(ModeOf(dir / WordListCache::FILE_NAME), 0600u);

    // Edited by hand: a list longer than the cache keeps is passed over, the others still count.
    const std::string tooLong(WordListCache::MAX_LIST_BYTES + 1, 'w');
    // The same cache object must notice this edit, so it can't rely on lists remembered in memory.
    std::ofstream(dir / WordListCache::FILE_NAME, std::ios::trunc)
        << R"({"lists":[{"key":"group/3","body":")" << tooLong << R"("},{"key":"group/4","body":"b"}]})";
    EXPECT_FALSE(cache.Find("group/3"));
    EXPECT_EQ(cache.Keys(), std::vector<std::string>{"group/4"});
    kf::Log::SetEcho(true);
}

// A selected group wins over random play, and random play wins over the subdeck. With group 12 and
// subdeck 17, the random flag therefore matters only when no group is selected.
TEST(WordListCacheFile, TheKeyIsChosenAsTheWordRequestsAddressIs) {
    struct Case {
        bool group;
        bool random;
        const char* key;
    };
    // The flags are printed on failure as two digits, such as 10 for a group without random play.
    for (const Case& c : {Case{true, true, "group/12"}, Case{true, false, "group/12"},
                          Case{false, true, "random"}, Case{false, false, "subdeck/17"}}) {
        EXPECT_EQ(WordListCache::KeyFor(c.group, c.random, 12, 17), c.key) << c.group << c.random;
    }
}

// A save is identified by group and player together. Adding 50 after 100 for the same pair changes
// nothing, while another player's 80 for the same group gets an entry of its own.
TEST(ScoreQueueFile, OneSavePerPlayerAndGroupKeepsTheHigherScore) {
    kf::test::TempDir dir;
    const ScoreQueue queue(dir.Path());
    queue.Add({1, 100, "aki@example.com"});
    queue.Add({2, 40, "aki@example.com"});
    queue.Add({1, 50, "aki@example.com"});
    queue.Add({1, 80, "ren@example.com"});
    EXPECT_EQ(queue.Saves(),
              (std::vector<QueuedScore>{
                  {1, 100, "aki@example.com"}, {2, 40, "aki@example.com"}, {1, 80, "ren@example.com"}}));
    EXPECT_EQ(ModeOf(dir / ScoreQueue::FILE_NAME), 0600u);

    // A better game while the first save was out: its answer leaves the better one waiting.
    queue.Add({1, 150, "aki@example.com"});
    // The answer is for 100 but 150 is queued by now, so the entry must stay; only the answer for
    // 150 removes it.
    queue.Answered({1, 100, "aki@example.com"});
    EXPECT_EQ(queue.Saves().front(), (QueuedScore{1, 150, "aki@example.com"}));
    queue.Answered({1, 150, "aki@example.com"});
    queue.Answered({2, 40, "aki@example.com"});
    queue.Answered({1, 80, "ren@example.com"});
    EXPECT_TRUE(queue.Saves().empty());
    // An emptied queue removes its file instead of leaving an empty list behind.
    EXPECT_FALSE(std::filesystem::exists(dir / ScoreQueue::FILE_NAME));
}

TEST(ScoreQueueFile, BeyondItsBoundTheOldestSavesGo) {
    kf::test::TempDir dir;
    const ScoreQueue queue(dir.Path());
    // Two saves too many, so groups 1 and 2 are dropped and group 3 becomes the oldest.
    const int count = static_cast<int>(ScoreQueue::MAX_SAVES) + 2;
    // Long addresses, 212 characters each, make the entries large, so a full queue is also
    // measured against the file's size limit.
    for (int group = 1; group <= count; ++group)
        queue.Add({group, 10, std::string(200, 'e') + "@example.com"});
    const auto saves = queue.Saves();
    ASSERT_EQ(saves.size(), ScoreQueue::MAX_SAVES);
    EXPECT_EQ(saves.front().groupId, 3);
    EXPECT_EQ(saves.back().groupId, count);
    EXPECT_LE(std::filesystem::file_size(dir / ScoreQueue::FILE_NAME), ScoreQueue::MAX_FILE_BYTES);
}

// The game's screens with the settings, the kept lists and the queue in a data folder.
class OfflineTest : public NetTest {
  protected:
    // The settings file's folder is also where the game puts the kept lists and the queue, so the
    // tests can inspect both there.
    std::filesystem::path PrefsFile() const override { return dataDir.Path() / "settings.json"; }

    // The selection must be set before the tap, which makes the game request the words for it.
    // Loading the screen again also clears away an earlier game or popup.
    void ChooseGroup(int id) {
        ResponseDetails::selectedGroupID = id;
        ResponseDetails::groupSelected = true;
        Load("6-Game");
        Tap("Challenge Button");
    }
    void ChooseSubdeck(int id) {
        ResponseDetails::selectedSubdeckID = id;
        ResponseDetails::groupSelected = false;
        Load("6-Game");
        Tap("Challenge Button");
    }
    bool GameStarted() const { return Find("AI(Clone)") != nullptr; }
    // A new queue object on the same folder reads what the game has written to disk, not what it
    // holds in memory.
    std::vector<QueuedScore> Queued() const { return ScoreQueue(dataDir.Path()).Saves(); }
    // Needs a loaded screen, whose level manager runs the save. No frame is stepped here, so a
    // test can look at the queue before the request is answered.
    void StartSave(int groupId) {
        ResponseDetails::selectedGroupID = groupId;
        LevelManager::levelManager->StartRoutine(APICalls::item->SaveScore());
    }

    // Created before SetUp asks for PrefsFile, and removed only after TearDown has ended the
    // engine that uses it.
    kf::test::TempDir dataDir;
};

TEST_F(OfflineTest, PlayOfflineIsOfferedOnlyForAFailedConnectionWithAListOfThatSelection) {
    // The whole answer is compared later, since the cache keeps the body as received and not just
    // its word array.
    const std::string body = ListBody(true, 200, WORDS);
    ChooseGroup(7);
    ASSERT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/groups/7/words.json");
    // This answered request is what stores the list for group 7 that the last part of the test
    // depends on.
    Reply(body);
    ASSERT_TRUE(GameStarted());

    // The server answered, though not with words: nothing to offer.
    ChooseGroup(7);
    // The refusal must not replace the good list either: the offline game below still gets the
    // first body.
    Reply(ListBody(false, 200, "[]", "3000"));
    Frames(1);
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Find("ErrorPopup(Clone)/OfflineButton"), nullptr);

    // A selection that was never fetched: the plain connection error.
    ChooseSubdeck(3);
    server->FailConnection();
    Frames(2);
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Find("ErrorPopup(Clone)/OfflineButton"), nullptr);
    EXPECT_EQ(Find("ErrorPopup(Clone)/Button")->LocalPosition().x, 0.0f) << "the one button stays centred";

    ChooseGroup(7);
    server->FailConnection();
    Frames(1);
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorCode"), "Error Code: 1000");
    EXPECT_EQ(Text("ErrorPopup(Clone)/Button"), "Retry");
    ASSERT_EQ(Text("ErrorPopup(Clone)/OfflineButton"), "Play offline");
    EXPECT_TRUE(Interactable("ErrorPopup(Clone)/OfflineButton"));
    // Side by side, apart.
    const kf::Object* retry = Find("ErrorPopup(Clone)/Button");
    const kf::Object* offline = Find("ErrorPopup(Clone)/OfflineButton");
    // The distance between the centres must be at least half of both widths together: for widths
    // of 200 and 240, at least 220.
    EXPECT_GE(offline->LocalPosition().x - retry->LocalPosition().x,
              (retry->Size().x + offline->Size().x) / 2.0f);
    EXPECT_FALSE(GameStarted());
    // The popup has taken the list by now, so a later popup can't offer words left over from this
    // failure.
    EXPECT_TRUE(APICalls::item->offlineWords.empty()) << "only this popup offers the list";

    // Cleared so that the comparison below proves the tap supplied the words, not the earlier
    // online game.
    WordAPI::wordsJSON.clear();
    Tap("ErrorPopup(Clone)/OfflineButton");
    Frames(1);
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_TRUE(GameStarted());
    EXPECT_EQ(WordAPI::wordsJSON, body);
    EXPECT_TRUE(server->Idle()) << "nothing was asked";
}

TEST_F(OfflineTest, ASaveThatCannotConnectWaitsAndGoesWithTheNextAnsweredRequestUnderTheLoginOfNow) {
    PlayerPrefsManager::SetPlayerEmail("aki@example.com");
    PlayerPrefsManager::SetAuthToken("token-then");
    Load("6-Game");
    StartSave(12);
    // Written down before it went.
    EXPECT_EQ(Queued(), (std::vector<QueuedScore>{{12, 0, "aki@example.com"}}));
    server->FailConnection();
    Frames(1);
    // Taking the lines here also empties the log for the check at the end of the test.
    EXPECT_EQ(kf::Log::TakeErrors(),
              std::vector<std::string>{"Error saving score: group: 12 score: 0email: aki@example.com"});
    EXPECT_EQ(Queued().size(), 1u);
    EXPECT_EQ(ModeOf(dataDir / ScoreQueue::FILE_NAME), 0600u);

    // Another failed connection sends nothing.
    Load("3-Main Menu");
    Tap("LibraryButton");
    server->FailConnection();
    Frames(1);
    EXPECT_TRUE(server->Idle());
    Tap("ErrorPopup(Clone)/Button");
    Frames(1);

    // The queue stores the player's email but no token, so the resend must carry the token valid
    // when it goes out.
    PlayerPrefsManager::SetAuthToken("token-now");
    Tap("LibraryButton");
    // Any answered request shows that the server can be reached; the frame run by Reply is enough
    // to start the resend.
    Reply(ListBody(true, 200));
    ASSERT_FALSE(server->Idle());
    const kf::HttpRequest resend = server->Waiting();
    EXPECT_EQ(resend.method, "POST");
    EXPECT_EQ(resend.url, std::string(DOMAIN) + "/game/groups/12/update_score");
    // Only the start is compared, because the offset after it depends on the machine's time zone.
    EXPECT_TRUE(resend.body.starts_with("score=0&utc_offset=")) << resend.body;
    EXPECT_EQ(Header(resend, "Authorization"), "token-now");
    // The library's screen change does not stop it.
    Frames(2);
    EXPECT_EQ(Screen(), "4-Library");
    // The success answer removes the last save, and with it the queue's file.
    Reply(R"({"success":true,"status":200})");
    EXPECT_TRUE(Queued().empty());
    EXPECT_FALSE(std::filesystem::exists(dataDir / ScoreQueue::FILE_NAME));
    EXPECT_TRUE(server->Idle());
    EXPECT_TRUE(kf::Log::TakeErrors().empty());
}

TEST_F(OfflineTest, ASaveWhoseScreenWasLeftBeforeItsAnswerIsSentAgain) {
    Load("6-Game");
    StartSave(4);
    // Changing screens cancels the unanswered request, but the entry written before sending
    // survives on disk.
    Load("3-Main Menu");
    EXPECT_TRUE(server->Idle()) << "the save went with its screen";
    EXPECT_EQ(Queued().size(), 1u);
    Tap("LibraryButton");
    Reply(ListBody(true, 200));
    ASSERT_FALSE(server->Idle());
    EXPECT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/groups/4/update_score");
    Reply(R"({"success":true})");
    EXPECT_TRUE(Queued().empty());
}

TEST_F(OfflineTest, OnlyTheSavesOfTheLoginOfNowGoAndOneTheServerRefusesIsDropped) {
    PlayerPrefsManager::SetPlayerEmail("aki@example.com");
    const ScoreQueue queue(dataDir.Path());
    // The oldest entry belongs to another player, so it must be passed over without blocking the
    // two behind it.
    queue.Add({5, 300, "ren@example.com"});
    queue.Add({6, 200, "aki@example.com"});
    queue.Add({8, 90, "aki@example.com"});
    Load("3-Main Menu");
    Tap("LibraryButton");
    Reply(ListBody(true, 200));
    EXPECT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/groups/6/update_score");
    // A refusal is a final answer: group 6 is logged and leaves the queue, and group 8 takes its
    // turn.
    Reply(R"({"success":false,"status":200,"error":"3000"})");
    EXPECT_EQ(kf::Log::TakeErrors(),
              std::vector<std::string>{"Error saving score: group: 6 score: 200email: aki@example.com"});
    EXPECT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/groups/8/update_score");
    // The server went away again: the rest waits for the next answer.
    server->FailConnection();
    Frames(1);
    EXPECT_TRUE(server->Idle());
    // Group 8 stays because its connection failed, and group 5 because its player is not logged
    // in; only the refused group 6 is gone.
    EXPECT_EQ(Queued(), (std::vector<QueuedScore>{{5, 300, "ren@example.com"}, {8, 90, "aki@example.com"}}));
}

}  // namespace
}  // namespace net_test
