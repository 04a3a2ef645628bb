// The kept word lists and the queued score saves and days played: their files and bounds, and the
// game's screens over a scripted server with the settings in a data folder: when "Play offline"
// is offered and what it starts, which answers take a waiting save out of the queue, under whose
// login it goes, and what a queue that cannot be written keeps.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "net/ScoreQueue.h"
#include "net/WordListCache.h"
#include "platform/core/Log.h"
#include "platform/core/System.h"
#include "state/PlayerPrefsManager.h"
#include "tests/net/NetFixture.h"
#include "tests/platform_services/TempDir.h"

namespace net_test {
namespace {

// Two words, so a kept list made from this body shows "<b>2</b> words" in its library row.
// ListBody puts it in the "data" member of an answer.
constexpr const char* WORDS = R"([{"id":1,"meaning":"cat","kana":"ねこ","kanji":"猫"},
  {"id":2,"meaning":"dog","kana":"いぬ","kanji":"犬"}])";

// Gives the permission bits alone: the mask 07777 drops the file type that st_mode also carries. A
// file that cannot be examined gives 0, so a missing file fails a comparison with 0600 and needs
// no check of its own.
mode_t ModeOf(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// A file that cannot be opened reads as an empty string, so a search for expected text in it fails
// in the test and nothing is thrown here.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace
}  // namespace net_test

// GoogleTest finds PrintTo through the namespace of the argument's type, not through net_test.
// That is why net_test is closed before the two printers and opened again after them. With them a
// failed comparison shows the fields.
void PrintTo(const QueuedScore& s, std::ostream* out) {
    *out << "{" << s.groupId << ", " << s.score << ", " << s.email << ", " << s.date << ", " << s.utcOffset
         << "}";
}
void PrintTo(const QueuedDay& d, std::ostream* out) {
    *out << "{" << d.date << ", " << d.utcOffset << ", " << d.email << "}";
}

namespace net_test {
namespace {

// Noon UTC of 2 and 3 January 2027.
constexpr std::int64_t JAN_2 = 1798891200;
// A whole day of 86400 seconds later, so the local date moves on by one whatever the time zone of
// the machine that runs the test.
constexpr std::int64_t JAN_3 = JAN_2 + 86400;

// Covers the bounds of the cache in turn: the number of lists, the length of one list, and the
// size of the whole file. The steps share one cache, so each starts from what the step before left
// in it.
TEST(WordListCacheFile, KeepsTheTenNewestListsNewestFirstAndNoneTooLong) {
    kf::test::TempDir dir;
    const WordListCache cache(dir.Path());
    // Eleven lists are one more than the cache keeps, so the first, group/1, must be gone
    // afterwards.
    for (int i = 1; i <= 11; ++i)
        cache.Remember("group/" + std::to_string(i), "body " + std::to_string(i));
    std::vector<std::string> expected;
    // Counts down from 11 to 2, which gives the ten keys that should remain, newest first.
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

    // One byte over the bound for a single list. Such a list is passed over and pushes nothing
    // else out: group/5 is still at the front.
    cache.Remember("random", std::string(WordListCache::MAX_LIST_BYTES + 1, 'x'));
    EXPECT_FALSE(cache.Find("random"));
    EXPECT_EQ(cache.Keys().front(), "group/5");

    // Big lists: the oldest go until the file fits; the newest is always there.
    const std::string big(WordListCache::MAX_LIST_BYTES - 16, 'w');
    // Each body is 16 bytes under the bound for one list, so each is accepted by itself and only
    // the bound of the whole file can push lists out.
    for (int i = 0; i < 6; ++i)
        cache.Remember("subdeck/" + std::to_string(i), big);
    EXPECT_LE(std::filesystem::file_size(dir / WordListCache::FILE_NAME), WordListCache::MAX_FILE_BYTES);
    const auto keys = cache.Keys();
    EXPECT_EQ(keys.front(), "subdeck/5");
    // Fewer than six keys means that the ten small lists from above have gone as well as at least
    // one big one, since the oldest go first.
    EXPECT_LT(keys.size(), 6u);
    // Dropping lists to stay within the bounds is ordinary work and logs no error.
    EXPECT_TRUE(kf::Log::TakeErrors().empty());

    // Without a data folder nothing is kept.
    const WordListCache nowhere{std::filesystem::path()};
    // An empty path stands for no data folder. Remember then does nothing and Keys gives an empty
    // list.
    nowhere.Remember("group/1", "body");
    EXPECT_TRUE(nowhere.Keys().empty());
}

// A plain TEST without the NetTest fixture, so it turns the log's echo off for the expected error
// and on again at its end by itself.
TEST(WordListCacheFile, ADamagedFileIsNotUsedAndTheNextListReplacesIt) {
    kf::Log::SetEcho(false);
    kf::test::TempDir dir;
    // The JSON breaks off inside the first entry. The temporary stream is closed at the end of
    // this statement, so the text is on disk before the cache reads it.
    std::ofstream(dir / WordListCache::FILE_NAME) << R"({"lists":[{"key":"group/1","body":)";
    const WordListCache cache(dir.Path());
    EXPECT_FALSE(cache.Find("group/1"));
    // The damage is reported once for the one lookup, and the lookup finds nothing rather than
    // half a list.
    EXPECT_EQ(kf::Log::TakeErrors().size(), 1u);
    cache.Remember("group/2", "body 2");
    EXPECT_EQ(cache.Keys(), std::vector<std::string>{"group/2"});
    // The test's own stream created the file with the default mode of the process. Finding 0600
    // now shows that Remember sets the mode and does not just keep that of the file it replaces.
    EXPECT_EQ(ModeOf(dir / WordListCache::FILE_NAME), 0600u);

    // Edited by hand: a list longer than the cache keeps is passed over, the others still count.
    const std::string tooLong(WordListCache::MAX_LIST_BYTES + 1, 'w');
    std::ofstream(dir / WordListCache::FILE_NAME, std::ios::trunc)
        << R"({"lists":[{"key":"group/3","body":")" << tooLong << R"("},{"key":"group/4","body":"b"}]})";
    // The entry that is one byte too long costs only itself. Group/4 after it in the same file is
    // still found, unlike in the cut-off file above, where nothing could be used.
    EXPECT_FALSE(cache.Find("group/3"));
    EXPECT_EQ(cache.Keys(), std::vector<std::string>{"group/4"});
    kf::Log::SetEcho(true);
}

TEST(WordListCacheFile, TheKeyIsChosenAsTheWordRequestsAddressIs) {
    struct Case {
        bool group;
        bool random;
        const char* key;
    };
    // A chosen group wins even when random is set as well. Random counts only without a group, and
    // the subdeck's id 17 is used only when neither flag is set.
    for (const Case& c : {Case{true, true, "group/12"}, Case{true, false, "group/12"},
                          Case{false, true, "random"}, Case{false, false, "subdeck/17"}}) {
        EXPECT_EQ(WordListCache::KeyFor(c.group, c.random, 12, 17), c.key) << c.group << c.random;
    }
}

// A save is identified by its group and its player together. Ren's 80 for group 1 stands beside
// Aki's 100, while Aki's later 50 for the same group changes nothing.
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
    // Answered matches the score too. The answer is for the 100 that was sent, but 150 is waiting
    // by now, so the entry stays until an answer for 150 itself arrives.
    queue.Answered({1, 100, "aki@example.com"});
    EXPECT_EQ(queue.Saves().front(), (QueuedScore{1, 150, "aki@example.com"}));
    queue.Answered({1, 150, "aki@example.com"});
    queue.Answered({2, 40, "aki@example.com"});
    queue.Answered({1, 80, "ren@example.com"});
    EXPECT_TRUE(queue.Saves().empty());
    // An empty queue leaves no file behind. Other tests use the missing file as the sign that
    // nothing is waiting.
    EXPECT_FALSE(std::filesystem::exists(dir / ScoreQueue::FILE_NAME));
}

TEST(ScoreQueueFile, BeyondItsBoundTheOldestSavesGo) {
    kf::test::TempDir dir;
    const ScoreQueue queue(dir.Path());
    // Two more than the bound, so groups 1 and 2 are dropped and group 3 becomes the oldest.
    const int count = static_cast<int>(ScoreQueue::MAX_SAVES) + 2;
    for (int group = 1; group <= count; ++group)
        queue.Add({group, 10, std::string(200, 'e') + "@example.com"});
    const auto saves = queue.Saves();
    ASSERT_EQ(saves.size(), ScoreQueue::MAX_SAVES);
    EXPECT_EQ(saves.front().groupId, 3);
    EXPECT_EQ(saves.back().groupId, count);
    // The addresses are 212 characters long, which makes the entries large. A queue with the full
    // number of saves must still fit within the bound of the file.
    EXPECT_LE(std::filesystem::file_size(dir / ScoreQueue::FILE_NAME), ScoreQueue::MAX_FILE_BYTES);
}

TEST(ScoreQueueFile, DaysAndDatesAreKeptAndAFileWithoutThemStillReads) {
    kf::test::TempDir dir;
    const ScoreQueue queue(dir.Path());
    // The same day for the same player is added twice on purpose. The list of days below holds it
    // once.
    queue.AddDay({"2027-01-02", 540, "aki@example.com"});
    queue.AddDay({"2027-01-02", 540, "aki@example.com"});
    queue.AddDay({"2027-01-03", 540, "aki@example.com"});
    queue.Add({4, 70, "aki@example.com", "2027-01-02", 540});
    // A better game on a later day takes that day's date with its score.
    queue.Add({4, 90, "aki@example.com", "2027-01-03", 540});
    EXPECT_EQ(ScoreQueue(dir.Path()).Saves(),
              (std::vector<QueuedScore>{{4, 90, "aki@example.com", "2027-01-03", 540}}));
    EXPECT_EQ(ScoreQueue(dir.Path()).Days(),
              (std::vector<QueuedDay>{{"2027-01-02", 540, "aki@example.com"},
                                      {"2027-01-03", 540, "aki@example.com"}}));
    queue.DayAnswered({"2027-01-02", 540, "aki@example.com"});
    EXPECT_EQ(queue.Days().size(), 1u);

    // Written by a game that kept no dates.
    std::ofstream(dir / ScoreQueue::FILE_NAME)
        << R"({"saves":[{"group":12,"score":340,"email":"ren@example.com"}]})";
    // The file was replaced behind the queue's back, and the same queue object reads the new
    // content. The save without a date equals one built with the default date and offset, and a
    // file with no days gives an empty list.
    EXPECT_EQ(queue.Saves(), (std::vector<QueuedScore>{{12, 340, "ren@example.com"}}));
    EXPECT_TRUE(queue.Days().empty());
}

TEST(ScoreQueueFile, AFolderInItsPlaceKeepsTheQueueInMemoryUntilTheFileCanBeWrittenAgain) {
    kf::test::TempDir dir;
    const auto file = dir / ScoreQueue::FILE_NAME;
    // A folder stands where the file should be, so the file cannot be written. The entry inside
    // keeps the folder from being removed by a plain remove, which works only on empty folders.
    std::filesystem::create_directories(file / "inside");
    const ScoreQueue queue(dir.Path());
    queue.Add({1, 100, "aki@example.com"});
    queue.AddDay({"2027-01-02", 0, "aki@example.com"});
    EXPECT_FALSE(queue.OnDisk());
    // A second object for the same folder sees the save although it is not on disk. The queue in
    // memory therefore belongs to the path and not to one ScoreQueue object, and
    // OfflineTest::Queued depends on this.
    EXPECT_EQ(ScoreQueue(dir.Path()).Saves(), (std::vector<QueuedScore>{{1, 100, "aki@example.com"}}));
    EXPECT_EQ(queue.Days().size(), 1u);
    // The first call says that the player should be told, and by that uses up the notice: the
    // second call gives false although the queue is still not on disk.
    EXPECT_TRUE(queue.TellPlayerNotKept());
    EXPECT_FALSE(queue.TellPlayerNotKept()) << "once a run";
    EXPECT_FALSE(queue.RetryWrite());
    kf::Log::TakeErrors();

    std::filesystem::remove_all(file);
    EXPECT_TRUE(queue.RetryWrite());
    EXPECT_TRUE(queue.OnDisk());
    // Both the save and the day made while the folder was in the way are in the file now, so the
    // retry writes the whole queue and not just the last change.
    EXPECT_NE(ReadAll(file).find(R"("group":1)"), std::string::npos) << ReadAll(file);
    EXPECT_NE(ReadAll(file).find("2027-01-02"), std::string::npos);
    EXPECT_EQ(ModeOf(file), 0600u);
}

// The game's screens with the settings, the kept lists and the queue in a data folder.
class OfflineTest : public NetTest {
  protected:
    // The clock reads the member now at each call, so a test moves the date by assigning to it.
    // Frames do not change it: Seconds lets the game's waits run out while the date stays the
    // same.
    void SetUp() override {
        NetTest::SetUp();
        kf::System::SetClock([this] { return now; });
    }
    // The clock holds a pointer to this fixture, so it must be taken back before the fixture is
    // destroyed. Otherwise the next reading of the time would go through a dead object.
    void TearDown() override {
        kf::System::SetClock({});
        NetTest::TearDown();
    }
    // NetTest::SetUp calls this while it builds the engine. That works because dataDir is a member
    // and is already constructed when SetUp runs; a call from the base constructor would not reach
    // this override.
    std::filesystem::path PrefsFile() const override { return dataDir.Path() / "settings.json"; }
    // A save as the game over at this moment queues it.
    static QueuedScore SaveNow(int groupId, int score, const std::string& email) {
        // Date and offset come from the clock at the time of the call, so the result equals the
        // queued save only if now has not been moved since.
        return {groupId, score, email, kf::System::LocalDate(), kf::System::UtcOffsetMinutes()};
    }

    // Makes the selection before the screen is loaded and then asks for its words. On return the
    // word request is waiting, and the test decides whether to answer it or to fail the
    // connection.
    void ChooseGroup(int id) {
        ResponseDetails::selectedGroupID = id;
        ResponseDetails::groupSelected = true;
        Load("6-Game");
        Tap("Challenge Button");
    }
    // Clears groupSelected because a group would win over the subdeck. It leaves randomPlay alone,
    // which is false from ResetDetails unless the test has set it.
    void ChooseSubdeck(int id) {
        ResponseDetails::selectedSubdeckID = id;
        ResponseDetails::groupSelected = false;
        Load("6-Game");
        Tap("Challenge Button");
    }
    bool GameStarted() const { return Find("AI(Clone)") != nullptr; }
    std::vector<QueuedDay> QueuedDays() const { return ScoreQueue(dataDir.Path()).Days(); }
    // The routine runs on the LevelManager of the current screen, so a screen has to be loaded
    // before this is called. The same holds for StartSave.
    void StartDay() { LevelManager::levelManager->StartRoutine(APICalls::item->RecordPlay()); }
    // Frames of real time, in which a waiting resend may wake.
    void Seconds(double seconds) { Frames(static_cast<int>(seconds * 60.0)); }
    // The waiting request is the save of `groupId`; answers it.
    void ExpectSave(int groupId, const std::string& token, const std::string& answer) {
        // Checked first because Waiting throws when nothing is queued. A failed ASSERT leaves only
        // this helper, and the test that called it goes on.
        ASSERT_FALSE(server->Idle()) << "no save of group " << groupId << " went";
        // A reference into the server's queue. Reply removes that entry, so the request must not
        // be read after the answer is given.
        const kf::HttpRequest& request = server->Waiting();
        EXPECT_EQ(request.url,
                  std::string(DOMAIN) + "/game/groups/" + std::to_string(groupId) + "/update_score");
        EXPECT_EQ(Header(request, "Authorization"), token);
        Reply(answer);
    }
    // Any request the server answers starts the resend: the library's.
    void AnswerALibraryRequest() {
        // The menu is loaded anew, so this can be called from whatever screen the test is on. When
        // it returns, the frame that hands over the answer has run, and the next waiting request,
        // if there is one, comes from the resend.
        Load("3-Main Menu");
        Tap("LibraryButton");
        ASSERT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/userdecks.json?page=1");
        Reply(ListBody(true, 200));
    }
    std::vector<QueuedScore> Queued() const { return ScoreQueue(dataDir.Path()).Saves(); }
    // The score is whatever the game holds, which is 0 in these tests since no game is played. The
    // save is a routine of the current screen, so loading another screen before the answer cancels
    // its request.
    void StartSave(int groupId) {
        ResponseDetails::selectedGroupID = groupId;
        LevelManager::levelManager->StartRoutine(APICalls::item->SaveScore());
    }

    kf::test::TempDir dataDir;
    std::int64_t now = JAN_2;
};

TEST_F(OfflineTest, PlayOfflineIsOfferedOnlyForAFailedConnectionWithAListOfThatSelection) {
    const std::string body = ListBody(true, 200, WORDS);
    ChooseGroup(7);
    ASSERT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/groups/7/words.json");
    // This answer does two things: it starts the game and leaves the list in the cache under
    // group/7, which the last part of the test plays from.
    Reply(body);
    ASSERT_TRUE(GameStarted());

    // The server answered, though not with words: nothing to offer.
    ChooseGroup(7);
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

    // The same group and the same list as before, only now the connection fails. Both conditions
    // for the offer are met for the first time.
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
    // The distance between the two centres must be at least half of both widths together. Two
    // buttons 200 wide, for example, would need 200 between their centres not to overlap.
    EXPECT_GE(offline->LocalPosition().x - retry->LocalPosition().x,
              (retry->Size().x + offline->Size().x) / 2.0f);
    EXPECT_FALSE(GameStarted());
    EXPECT_TRUE(APICalls::item->offlineWords.empty()) << "only this popup offers the list";

    // Emptied so that the check below proves the kept list was put there, and not that the first
    // fetch was still lying around.
    WordAPI::wordsJSON.clear();
    Tap("ErrorPopup(Clone)/OfflineButton");
    Frames(1);
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_TRUE(GameStarted());
    EXPECT_EQ(WordAPI::wordsJSON, body);
    EXPECT_TRUE(server->Idle()) << "nothing was asked";
}

TEST_F(OfflineTest, StartingWithoutTheServerWithAKeptLoginOpensTheMenuOfflineWithTheKeptListsToPlay) {
    // Played earlier: a group of a deck and random words.
    ResponseDetails::selectedDeckName = "JLPT N5";
    ChooseGroup(7);
    Reply(ListBody(true, 200, WORDS));
    ASSERT_TRUE(GameStarted());
    ResponseDetails::randomPlay = true;
    // A group would win over random play, so the flag that ChooseGroup set has to be cleared for
    // this list to be kept as "random".
    ResponseDetails::groupSelected = false;
    Load("6-Game");
    Tap("Study Button");
    Reply(ListBody(true, 200, WORDS));
    ASSERT_TRUE(GameStarted());

    // Without a kept login, no server means the title screen, as before.
    ResetDetails();
    // ResetDetails clears the game's state in memory but not the login, which lives in the stored
    // settings and has to be emptied separately.
    PlayerPrefsManager::SetAuthToken("");
    Load("0-Preload");
    server->FailConnection();
    Frames(2);
    EXPECT_EQ(Screen(), "1-Title");
    EXPECT_FALSE(ResponseDetails::offline);

    PlayerPrefsManager::SetAuthToken("kept-login");
    Load("0-Preload");
    server->FailConnection();
    Frames(2);
    ASSERT_EQ(Screen(), "3-Main Menu");
    EXPECT_TRUE(ResponseDetails::offline);
    EXPECT_TRUE(Find("OfflineNotice/Banner")->ActiveInHierarchy()) << "the menu says it is offline";

    Tap("LibraryButton");
    Frames(2);
    ASSERT_EQ(Screen(), "4-Library");
    EXPECT_TRUE(server->Idle()) << "the kept lists need no server";
    EXPECT_TRUE(Find("OfflineNotice/Banner")->ActiveInHierarchy());
    EXPECT_FALSE(Find("Title")->ActiveInHierarchy());
    EXPECT_EQ(Find("TutorialTip"), nullptr) << "the deck tip is not for the kept lists";
    EXPECT_EQ(PlayerPrefsManager::GetDeckTip(), 0) << "and waits for the library itself";
    std::vector<kf::Object*> rows;
    // Children that are already marked for removal are still listed under the parent, so they are
    // left out before the rows are counted.
    for (kf::Object* row : Find("KeptListScroll(Clone)/Content")->Children())
        if (!row->Removing()) rows.push_back(row);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Text("KeptListRow(Clone)/Title"), "Random words") << "newest first";
    // The deck name was cleared by ResetDetails after the list was played, so the title can only
    // come from what was kept with the list.
    EXPECT_EQ(rows[1]->FindChild("Title/Text")->GetComponent<kf::Label>()->Text(), "JLPT N5");
    EXPECT_EQ(rows[1]->FindChild("WordCount")->GetComponent<kf::Label>()->Text(), "<b>2</b> words");
    EXPECT_TRUE(kf::Log::TakeErrors().empty());

    // A row plays its list from the mode choice, without asking.
    WordAPI::wordsJSON.clear();
    // The selection was reset to 0 above. The group id 7 and the group flag checked below are
    // therefore set by the tap on the row.
    engine->Tap(*rows[1]);
    Frames(1);
    ASSERT_EQ(Screen(), "6-Game");
    EXPECT_TRUE(ResponseDetails::groupSelected);
    EXPECT_EQ(ResponseDetails::selectedGroupID, 7);
    Tap("Challenge Button");
    Frames(1);
    EXPECT_TRUE(GameStarted());
    EXPECT_EQ(WordAPI::wordsJSON, ListBody(true, 200, WORDS));
    EXPECT_TRUE(server->Idle());

    // What needs the server asks for it and shows the connection popup; the first answer ends
    // the offline state.
    Load("3-Main Menu");
    Tap("ProfileButton");
    server->FailConnection();
    Frames(1);
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorCode"), "Error Code: 1000");
    EXPECT_TRUE(ResponseDetails::offline);
    Tap("ErrorPopup(Clone)/Button");
    Frames(1);
    Tap("ProfileButton");
    Reply(R"({"success":true,"status":200,"decks":1,"words":2})");
    Frames(1);
    EXPECT_EQ(Screen(), "3a-Profile");
    EXPECT_FALSE(ResponseDetails::offline);
    Load("3-Main Menu");
    EXPECT_FALSE(Find("OfflineNotice/Banner")->ActiveInHierarchy());
    Tap("LibraryButton");
    // With the offline state over, the same button asks the server for the decks again instead of
    // showing the kept lists.
    EXPECT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/userdecks.json?page=1");
}

TEST_F(OfflineTest, ASaveThatCannotConnectWaitsAndGoesWithTheNextAnsweredRequestUnderTheLoginOfNow) {
    PlayerPrefsManager::SetPlayerEmail("aki@example.com");
    PlayerPrefsManager::SetAuthToken("token-then");
    Load("6-Game");
    // The entry is written to the queue before the request goes out. A lost connection or a screen
    // left early can then lose only the request, not the save.
    StartSave(12);
    // Written down before it went.
    EXPECT_EQ(Queued(), (std::vector<QueuedScore>{SaveNow(12, 0, "aki@example.com")}));
    server->FailConnection();
    Frames(1);
    EXPECT_EQ(kf::Log::TakeErrors(),
              std::vector<std::string>{"Error saving score: group: 12 score: 0email: aki@example.com"});
    EXPECT_EQ(Queued().size(), 1u);
    EXPECT_EQ(ModeOf(dataDir / ScoreQueue::FILE_NAME), 0600u);

    // Another failed connection sends nothing.
    Load("3-Main Menu");
    // A failed connection is no answer, so it must not start a resend: the server is idle after it
    // and the save still waits.
    Tap("LibraryButton");
    server->FailConnection();
    Frames(1);
    EXPECT_TRUE(server->Idle());
    Tap("ErrorPopup(Clone)/Button");
    Frames(1);

    // The player stays the same and only the token changes. The resend must carry the token that
    // is valid when it is sent, which is why the queue knows a save by its email.
    PlayerPrefsManager::SetAuthToken("token-now");
    Tap("LibraryButton");
    Reply(ListBody(true, 200));
    ASSERT_FALSE(server->Idle());
    const kf::HttpRequest resend = server->Waiting();
    EXPECT_EQ(resend.method, "POST");
    EXPECT_EQ(resend.url, std::string(DOMAIN) + "/game/groups/12/update_score");
    EXPECT_TRUE(resend.body.starts_with("score=0&utc_offset=")) << resend.body;
    EXPECT_EQ(Header(resend, "Authorization"), "token-now");
    // The library's screen change does not stop it.
    Frames(2);
    EXPECT_EQ(Screen(), "4-Library");
    Reply(R"({"success":true,"status":200})");
    EXPECT_TRUE(Queued().empty());
    EXPECT_FALSE(std::filesystem::exists(dataDir / ScoreQueue::FILE_NAME));
    EXPECT_TRUE(server->Idle());
    EXPECT_TRUE(kf::Log::TakeErrors().empty());
}

TEST_F(OfflineTest, ASaveWhoseScreenWasLeftBeforeItsAnswerIsSentAgain) {
    PlayerPrefsManager::SetAuthToken("token");
    Load("6-Game");
    StartSave(4);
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
    PlayerPrefsManager::SetAuthToken("token");
    // Uses the same folder as the game, so what is added here is what the game finds when it looks
    // for waiting saves.
    const ScoreQueue queue(dataDir.Path());
    queue.Add({5, 300, "ren@example.com"});
    queue.Add({6, 200, "aki@example.com"});
    queue.Add({8, 90, "aki@example.com"});
    Load("3-Main Menu");
    Tap("LibraryButton");
    Reply(ListBody(true, 200));
    // Ren's save for group 5 is the oldest, but it is passed over because Aki is logged in. It
    // neither goes under Aki's token nor holds up Aki's saves behind it.
    EXPECT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/groups/6/update_score");
    // The group is not in this player's library: asked again, the server answers the same.
    Reply(R"({"success":false,"status":404,"error":"4040"})");
    EXPECT_EQ(kf::Log::TakeErrors(),
              std::vector<std::string>{"Error saving score: group: 6 score: 200email: aki@example.com"});
    EXPECT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/groups/8/update_score");
    // The server went away again: the rest waits for the next answer.
    server->FailConnection();
    Frames(1);
    EXPECT_TRUE(server->Idle());
    // Group 6 was refused for good and is gone. Group 8 got no answer and stays, and group 5 has
    // kept its place at the front.
    EXPECT_EQ(Queued(), (std::vector<QueuedScore>{{5, 300, "ren@example.com"}, {8, 90, "aki@example.com"}}));
}

TEST_F(OfflineTest, OnlyAnAnswerThatStoredOrRefusedASaveForGoodTakesItOutOfTheQueue) {
    struct Case {
        const char* name;
        long status;
        std::string body;  // a failed connection when status is 0
        bool leaves;
    };
    // The HTTP status alone does not decide, and neither does the body: a success record under
    // status 500 stays queued, and so does a refusal without an error code. The three cases that
    // empty the queue come first, so no earlier save is waiting when they are answered.
    const Case cases[] = {
        {"stored", 200, R"({"success":true,"status":200,"error":""})", true},
        {"no such group for this player", 200, R"({"success":false,"status":404,"error":"4040"})", true},
        {"a score the server cannot read", 400, R"({"success":false,"status":400,"error":"4000"})", true},
        {"no connection", 0, "", false},
        {"500, HTML", 500, "<html><body>Internal error</body></html>", false},
        {"500 with a success record", 500, R"({"success":true,"status":200})", false},
        {"503 busy", 503, R"({"success":false,"status":503,"error":"5030"})", false},
        {"404 page of a proxy", 404, "<html><body>Not Found</body></html>", false},
        {"empty 401", 401, "", false},
        {"empty 200", 200, "", false},
        {"captive portal", 200, "<!DOCTYPE html><html><body>Sign in to the network</body></html>", false},
        {"wrong member types", 200, R"({"success":"true","status":"404","error":4040})", false},
        {"a refusal with no code", 200, R"({"success":false,"status":404})", false},
        {"success false, status 200", 200, R"({"success":false,"status":200,"error":"3000"})", false},
        {"truncated", 200, R"({"success":tr)", false},
        {"nested deep", 200, std::string(5000, '[') + std::string(5000, ']'), false},
        {"not an object", 200, "[true]", false},
        // Last: the login has ended, so nothing more goes under it.
        {"401 refusal", 401, R"({"success":false,"status":401,"error":"4010"})", false},
    };
    PlayerPrefsManager::SetPlayerEmail("aki@example.com");
    PlayerPrefsManager::SetAuthToken("token-then");
    Load("6-Game");
    std::vector<int> kept;
    // Each case takes a group of its own, from 101 on. The first three leave the queue, so 104 to
    // 118 are the fifteen kept ones.
    int group = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartSave(++group);
        ASSERT_EQ(server->Waiting().url,
                  std::string(DOMAIN) + "/game/groups/" + std::to_string(group) + "/update_score");
        if (c.status == 0) {
            server->FailConnection();
        } else {
            server->Reply(c.body, c.status);
        }
        Frames(1);
        const auto queued = Queued();
        const bool inQueue = std::any_of(queued.begin(), queued.end(),
                                         [group](const QueuedScore& s) { return s.groupId == group; });
        EXPECT_EQ(inQueue, !c.leaves);
        if (!c.leaves) kept.push_back(group);
        EXPECT_TRUE(server->Idle()) << "nothing else goes at once";
        const auto errors = kf::Log::TakeErrors();
        // The name is compared as a std::string because comparing two char pointers would compare
        // addresses. Whatever is not stored logs one error, including the refusals that leave the
        // queue.
        EXPECT_EQ(errors.size(), c.name == std::string("stored") ? 0u : 1u);
    }
    // The kept ones wait for a new login of their player: a round of the resend after its wait
    // sends nothing under the login that ended.
    Seconds(70);
    AnswerALibraryRequest();
    EXPECT_TRUE(server->Idle());

    // A new login: each kept save goes once, with that login's token, and the queue is empty.
    PlayerPrefsManager::SetAuthToken("token-now");
    AnswerALibraryRequest();
    // Taken before the loop because kept shrinks with each save that is sent.
    const std::size_t keptCount = kept.size();
    for (std::size_t i = 0; i < keptCount; ++i) {
        ASSERT_FALSE(server->Idle()) << i << " of " << keptCount << " went";
        const kf::HttpRequest request = server->Waiting();
        EXPECT_EQ(Header(request, "Authorization"), "token-now");
        // The path before the id, "/game/groups/", has 13 characters, and stoi stops at the slash
        // after the number: for ".../game/groups/104/update_score" it gives 104.
        const int sentGroup = std::stoi(request.url.substr(std::string(DOMAIN).size() + 13));
        EXPECT_EQ(std::count(kept.begin(), kept.end(), sentGroup), 1) << request.url;
        // Once sent, the group is struck off, so a save that went twice would be counted 0 times
        // above and fail.
        kept.erase(std::remove(kept.begin(), kept.end(), sentGroup), kept.end());
        Reply(R"({"success":true,"status":200})");
    }
    EXPECT_TRUE(kept.empty());
    EXPECT_TRUE(server->Idle());
    EXPECT_TRUE(Queued().empty());
}

TEST_F(OfflineTest, AnAnswerThatIsNotTheServersIsTriedAgainAfterAWaitThatGrows) {
    PlayerPrefsManager::SetPlayerEmail("aki@example.com");
    PlayerPrefsManager::SetAuthToken("token");
    Load("6-Game");
    StartSave(12);
    server->Reply("<html>Bad gateway</html>", 502);
    Frames(1);
    EXPECT_EQ(Queued().size(), 1u);
    // Not before two seconds, then once.
    Seconds(1.9);
    EXPECT_TRUE(server->Idle());
    Seconds(0.2);
    // ExpectSave answers with status 200, so this time it is the body alone that shows the answer
    // is not the server's. The save stays and the wait doubles.
    ExpectSave(12, "token", "<html>Bad gateway</html>");
    // Then after four, eight and sixteen seconds.
    for (double wait : {4.0, 8.0, 16.0}) {
        SCOPED_TRACE(wait);
        // Looks just before and just after the wait ends: for 4 seconds, nothing has gone after
        // 3.8, and the save is there after 4.1.
        Seconds(wait - 0.2);
        EXPECT_TRUE(server->Idle());
        Seconds(0.3);
        ExpectSave(12, "token", "");
    }
    Seconds(32.1);
    ExpectSave(12, "token", R"({"success":true,"status":200})");
    EXPECT_TRUE(Queued().empty());
    // Longer than the 64 seconds that one more doubling would give, so a round still waiting to
    // run would show itself here.
    Seconds(70);
    EXPECT_TRUE(server->Idle());
}

TEST_F(OfflineTest, ASaveGoesOnlyUnderItsOwnPlayersLoginNeverWithNone) {
    // Aki's new best, made while the server was gone.
    PlayerPrefsManager::SetPlayerEmail("aki@example.com");
    PlayerPrefsManager::SetAuthToken("token-aki");
    Load("6-Game");
    StartSave(12);
    server->FailConnection();
    Frames(1);
    kf::Log::TakeErrors();

    // Aki logs out and Ren logs in: the login's answer and Ren's requests send none of Aki's.
    LevelManager::levelManager->Logout();
    Frames(1);
    // The answer to the login is itself an answered request and so can start a resend. It comes
    // after the new email is known, which decides whose saves may go.
    const auto logIn = [this](const std::string& email, const std::string& token) {
        Load("2a-Login");
        Type("Email", email);
        Type("Password", "long enough");
        Tap("LoginButton");
        ASSERT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/login_api_user.json");
        Reply(R"({"success":true,"status":200,"auth_token":")" + token + R"("})");
        Frames(1);
    };
    logIn("ren@example.com", "token-ren");
    EXPECT_EQ(Screen(), "3-Main Menu");
    // The text after << is evaluated only when the check fails, that is, when a request is
    // waiting. Waiting would throw on an empty queue.
    EXPECT_TRUE(server->Idle()) << server->Waiting().url;
    AnswerALibraryRequest();
    EXPECT_TRUE(server->Idle()) << server->Waiting().url;
    EXPECT_EQ(Queued().size(), 1u);

    // Aki again: the save goes at once, with Aki's new token.
    LevelManager::levelManager->Logout();
    Frames(1);
    logIn("aki@example.com", "token-aki-2");
    // No library request is needed this time: the answer to Aki's login has already started the
    // resend.
    ExpectSave(12, "token-aki-2", R"({"success":true,"status":200})");
    EXPECT_TRUE(Queued().empty());
}

TEST_F(OfflineTest, ADayPlayedOfflineIsKeptWithItsDateAndSentDatedLater) {
    PlayerPrefsManager::SetPlayerEmail("aki@example.com");
    PlayerPrefsManager::SetAuthToken("token");
    Load("6-Game");
    // Taken before the clock moves, so the later checks compare with the day that was played and
    // not with the day of sending.
    const QueuedDay day{kf::System::LocalDate(), kf::System::UtcOffsetMinutes(), "aki@example.com"};
    StartDay();
    ASSERT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/played");
    EXPECT_EQ(server->Waiting().body, "utc_offset=" + std::to_string(day.utcOffset) + "&date=" + day.date);
    EXPECT_EQ(QueuedDays(), std::vector<QueuedDay>{day}) << "written down before it went";
    server->FailConnection();
    Frames(1);
    EXPECT_EQ(kf::Log::TakeErrors(),
              std::vector<std::string>{"Error recording the day played: no answer read"});
    EXPECT_EQ(QueuedDays(), std::vector<QueuedDay>{day});

    // The next day, the first answered request sends it with the day it was played.
    now = JAN_3;
    // The local date depends on the time zone of the machine. If both times fell on one date, the
    // check of the sent date below would prove nothing.
    ASSERT_NE(kf::System::LocalDate(), day.date);
    AnswerALibraryRequest();
    ASSERT_FALSE(server->Idle());
    const kf::HttpRequest sent = server->Waiting();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.url, std::string(DOMAIN) + "/game/played");
    EXPECT_EQ(sent.body, "utc_offset=" + std::to_string(day.utcOffset) + "&date=" + day.date);
    EXPECT_EQ(Header(sent, "Authorization"), "token");
    Reply(R"({"success":true,"status":200})");
    EXPECT_TRUE(QueuedDays().empty());
    EXPECT_FALSE(std::filesystem::exists(dataDir / ScoreQueue::FILE_NAME));
}

TEST_F(OfflineTest, AQueueThatCannotBeWrittenIsKeptForTheRunAndThePlayerIsToldOnce) {
    std::filesystem::create_directories(dataDir / ScoreQueue::FILE_NAME / "inside");
    PlayerPrefsManager::SetPlayerEmail("aki@example.com");
    PlayerPrefsManager::SetAuthToken("token");
    Load("6-Game");
    StartSave(12);
    // The popup appears while the save's request is still waiting. Being unable to write the queue
    // does not stop the save from being sent, and the request is failed further down.
    Frames(1);
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorMessage"), APICalls::NOT_KEPT_MESSAGE);
    EXPECT_EQ(Text("ErrorPopup(Clone)/Button"), "Close");
    EXPECT_EQ(Find("ErrorPopup(Clone)/Divider"), nullptr) << "no code line";
    Tap("ErrorPopup(Clone)/Button");
    Frames(1);
    EXPECT_EQ(Popup(), nullptr);
    server->FailConnection();
    Frames(1);

    // Another new best in the same run: kept beside the first, and no second popup.
    StartSave(13);
    Frames(1);
    EXPECT_EQ(Popup(), nullptr);
    server->FailConnection();
    Frames(1);
    EXPECT_EQ(Queued(), (std::vector<QueuedScore>{SaveNow(12, 0, "aki@example.com"),
                                                  SaveNow(13, 0, "aki@example.com")}));
    kf::Log::TakeErrors();

    // Once the folder is gone, the next resend writes the file, then sends them.
    std::filesystem::remove_all(dataDir / ScoreQueue::FILE_NAME);
    AnswerALibraryRequest();
    // Checked before either save is answered. The resend has to write the file first, because once
    // both are answered the queue is empty and its file is removed.
    EXPECT_NE(ReadAll(dataDir / ScoreQueue::FILE_NAME).find(R"("group":13)"), std::string::npos);
    ExpectSave(12, "token", R"({"success":true,"status":200})");
    ExpectSave(13, "token", R"({"success":true,"status":200})");
    EXPECT_TRUE(Queued().empty());
}

}  // namespace
}  // namespace net_test
