// The word bank: slots, the first fill, the queue, rising and replacement words, the kanji reveal.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/core/ui/Animator.h"
#include "platform/core/ui/Label.h"
#include "tests/ingame/GameFixture.h"

namespace {

using kf::test::GameFixture;

// Exercises the word bank by calling RemoveFoundWord, AddNewWord and ShowKanji directly, then
// running frames and reading heights, the queue and the words in play. When a word leaves, those
// below it rise one slot each, and the id at the front of nextWordIds supplies the replacement.
// Shown() is compared index by index with this table, so it has to list words from the top down.
// The heights fall in steps of 0.405; a full bank at rest uses the first ten of the eleven.
constexpr float SLOTS[] = {6.275f, 5.870f, 5.465f, 5.060f, 4.655f, 4.250f,
                           3.845f, 3.440f, 3.035f, 2.630f, 2.225f};

TEST(WordSpawnerSlots, EachSlotLeadsToTheOneAboveAndTheTopToItself) {
    kf::Engine engine;
    auto& bank = engine.CreateObject("Bank").AddComponent<WordSpawner>();
    ASSERT_EQ(bank.wordYSnapPos.size(), std::size(SLOTS));
    for (std::size_t i = 0; i < std::size(SLOTS); ++i) {
        // Slot 1 has nothing above it and maps to itself: 6.275 leads to 6.275, while 5.870 also
        // leads to 6.275. A rise from the top therefore goes nowhere.
        float above = SLOTS[i == 0 ? 0 : i - 1];
        EXPECT_FLOAT_EQ(bank.wordYSnapPos[i].first, SLOTS[i]) << "slot " << i + 1;
        EXPECT_FLOAT_EQ(bank.wordYSnapPos[i].second, above) << "slot " << i + 1;
        EXPECT_FLOAT_EQ(bank.SlotAbove(SLOTS[i]), above) << "slot " << i + 1;
    }
}

class WordBank : public GameFixture {};

TEST_F(WordBank, FirstFillShowsUpToTenWordsAndQueuesTheRest) {
    // The counts sit below, at, just above and far above the ten places, so the queue must hold 0,
    // 0, 2 and 30 ids.
    for (std::size_t count : {5u, 10u, 12u, 40u}) {
        SCOPED_TRACE(count);
        kf::Engine local;
        local.SetAudioBackend(std::make_unique<kf::HeadlessAudio>());
        kf::test::StartGameOp("study", kf::test::WordsBody(kf::test::SampleWords(count)));
        local.Step(FRAME_TICKS);
        std::size_t shown = std::min<std::size_t>(count, 10);
        std::vector<Word*> words = Shown();
        ASSERT_EQ(words.size(), shown);
        // A multiset keeps duplicates, so comparing it with the full list catches an id that is
        // both shown and queued, as well as one that is missing.
        std::multiset<int> ids;
        for (std::size_t i = 0; i < shown; ++i) {
            EXPECT_FLOAT_EQ(words[i]->Obj().Position().y, SLOTS[i]);
            EXPECT_FLOAT_EQ(words[i]->Obj().Position().x, WordSpawner::INITIAL_WORD_POS_X);
            ids.insert(words[i]->id);
        }
        EXPECT_EQ(Bank().wordsList.size(), count);
        ASSERT_EQ(Bank().nextWordIds.size(), count - shown);
        // The queue starts with the words that are not shown, each once.
        for (int id : Bank().nextWordIds)
            ids.insert(id);
        std::multiset<int> all;
        for (const WordDetail& d : kf::test::SampleWords(count))
            all.insert(d.id);
        EXPECT_EQ(ids, all);
        EXPECT_TRUE(kf::Log::TakeErrors().empty());
    }
}

// Only the ten shown words get an item of their own; the rest are records only, each with its
// kana cut and counted. So a long list costs the start no more objects than a short one.
TEST_F(WordBank, ALongListMakesNoMoreObjectsThanAShortOne) {
    // Counts the objects made by a start as the difference between the serials of one object
    // created before it and one created after it.
    auto objectsMade = [&](std::size_t count) {
        kf::Engine local;
        local.SetAudioBackend(std::make_unique<kf::HeadlessAudio>());
        std::uint64_t before = local.CreateObject("before").Serial();
        kf::test::StartGameOp("study", kf::test::WordsBody(kf::test::SampleWords(count)));
        local.Step(FRAME_TICKS);
        EXPECT_EQ(Bank().wordsList.size(), count);
        for (const WordRecord& record : Bank().wordsList) {
            EXPECT_EQ(record.kanaArray, AI::KanaToArray(record.kana)) << record.id;
            // A unit that occurs twice has one entry with n = 2, so the counts must add up to the
            // array's length, not to the number of entries.
            int units = 0;
            for (const auto& [unit, n] : record.kanaCounts)
                units += n;
            EXPECT_EQ(units, static_cast<int>(record.kanaArray.size())) << record.id;
        }
        return local.CreateObject("after").Serial() - before;
    };
    // Both lists are longer than ten, so both starts show ten words and queue the rest; the 29
    // extra words must add no objects.
    EXPECT_EQ(objectsMade(40), objectsMade(11));
}

TEST_F(WordBank, SpellingTheTopWordRaisesNineWordsAndAddsOneAfterTheirStagger) {
    Start(false, 12);
    std::vector<Word*> before = Shown();
    // Read before the removal, because adding the replacement takes this id off the queue.
    int next = Bank().nextWordIds.front();
    kf::Ref<Word> second = before[1];
    Bank().RemoveFoundWord(*before[0]);
    Frames(3);  // 0.05 s: nobody has started yet
    EXPECT_FLOAT_EQ(second->Obj().Position().y, SLOTS[1]);
    Frames(6);  // 0.15 s: the first riser is on its way
    EXPECT_GT(second->Obj().Position().y, SLOTS[1]);
    // Brings the total to 1.33 s, just before the replacement is due. The next 0.05 s crosses that
    // moment, which pins the delay between 1.33 s and 1.38 s.
    Seconds(1.33 - 0.15);
    EXPECT_EQ(AI::ai->GetWordsInPlay().size(), 9u);
    Seconds(0.05);
    ASSERT_EQ(AI::ai->GetWordsInPlay().size(), 10u);
    Word* added = AtHeight(WordSpawner::NEW_WORD_Y);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->id, next);
    EXPECT_TRUE(Bank().newWordAdded);
    Seconds(1.0);
    std::vector<Word*> after = Shown();
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_FLOAT_EQ(after[i]->Obj().Position().y, SLOTS[i]) << "slot " << i + 1;
    EXPECT_EQ(after[0], second.Get());
}

TEST_F(WordBank, SpellingTheBottomWordReplacesItAtOnce) {
    Start(false, 12);
    std::vector<Word*> before = Shown();
    // Nothing stands below the tenth word, so there are no risers to wait for and two frames are
    // enough for the replacement.
    Bank().RemoveFoundWord(*before[9]);
    Frames(2);
    ASSERT_EQ(AI::ai->GetWordsInPlay().size(), 10u);
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(before[i]->Obj().Position().y, SLOTS[i]);
    EXPECT_NE(AtHeight(WordSpawner::NEW_WORD_Y), nullptr);
}

TEST_F(WordBank, QuickRemovalsWaitForTheirTurnAndLeaveTenWordsInTenSlots) {
    Start(false, 40);
    Bank().RemoveFoundWord(*Shown()[0]);
    Frames(4);
    // Caught while the bank closes up: the second removal waits for the first replacement.
    Word* middle = Shown()[4];
    Bank().RemoveFoundWord(*middle);
    EXPECT_FALSE(Bank().newWordAdded);
    // Long enough for both removals to run one after the other. Two ids have then left the queue
    // of 30, which leaves 28.
    Seconds(4.0);
    std::vector<Word*> after = Shown();
    ASSERT_EQ(after.size(), 10u);
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_FLOAT_EQ(after[i]->Obj().Position().y, SLOTS[i]) << "slot " << i + 1;
    EXPECT_EQ(Bank().nextWordIds.size(), 28u);
}

TEST_F(WordBank, RisingWordsStandStillWhilePaused) {
    Start(false, 12);
    Bank().RemoveFoundWord(*Shown()[0]);
    // At 0.3 s the bank is still closing up, so the pause catches it before the replacement has
    // come.
    Seconds(0.3);
    kf::Time::SetTimeScale(0.0f);
    std::map<Word*, float> heights;
    for (Word* w : Shown())
        heights[w] = w->Obj().Position().y;
    Seconds(2.0);
    for (Word* w : Shown())
        EXPECT_FLOAT_EQ(w->Obj().Position().y, heights[w]);
    // The wait for the replacement must stop with the movement: two seconds of paused frames still
    // leave nine words.
    EXPECT_EQ(AI::ai->GetWordsInPlay().size(), 9u);
    kf::Time::SetTimeScale(1.0f);
    Seconds(2.0);
    EXPECT_EQ(AI::ai->GetWordsInPlay().size(), 10u);
}

TEST_F(WordBank, TenWordListRefillsTheQueueOnTheFirstRemoval) {
    Start(false, 10);
    EXPECT_TRUE(Bank().nextWordIds.empty());
    Bank().RemoveFoundWord(*Shown()[9]);
    Frames(2);
    Word* added = AtHeight(WordSpawner::NEW_WORD_Y);
    ASSERT_NE(added, nullptr);
    // The queue was empty, so nine ids left means that ten were put in and one was taken for the
    // new word.
    EXPECT_EQ(Bank().nextWordIds.size(), 9u);
    EXPECT_TRUE(kf::Log::TakeErrors().empty());
}

TEST_F(WordBank, AnUnknownQueuedIdIsLoggedAndAddsNothing) {
    Start(false, 12);
    Bank().nextWordIds.push_front(9999);
    // Cleared by hand so that a false value after the call shows that no word was added, whatever
    // the flag held before.
    Bank().newWordAdded = false;
    Bank().AddNewWord();
    EXPECT_EQ(kf::Log::TakeErrors(),
              std::vector<std::string>{"Word with ID 9999 not found in playable words"});
    // The id stays at the front: a failed lookup does not use up the queue's entry.
    EXPECT_EQ(Bank().nextWordIds.front(), 9999);
    EXPECT_FALSE(Bank().newWordAdded);
    EXPECT_EQ(AI::ai->GetWordsInPlay().size(), 10u);
}

TEST_F(WordBank, KanjiShowsForTheRestOfItsThirdWholeSecond) {
    Start(false, 12);
    ASSERT_FALSE(Bank().kanjiTexts.empty());
    kf::Label* label = Bank().kanjiTexts.front().Get();
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->Obj().ActiveSelf());
    Seconds(0.5);  // half a second after the kanji clock's first tick
    Word* word = Shown()[3];
    Bank().ShowKanji(*word);
    EXPECT_TRUE(label->Obj().ActiveSelf());
    EXPECT_EQ(label->Text(), word->kanji);
    // The timer counts whole ticks, not time since the reveal. Shown at 0.5 s with 3 on it, the
    // kanji meets ticks at 1, 2 and 3 s and so stays up for 2.5 s. That is why it is still there
    // after 2.4 s and gone after 2.6 s.
    EXPECT_EQ(Bank().kanjiTimer, 3);
    ASSERT_NE(Bank().kanjiGrowth.Get(), nullptr);
    EXPECT_EQ(Bank().kanjiGrowth->CurrentState(), "Kanji Growth");
    Seconds(2.4);  // just before the third tick after the reveal
    EXPECT_TRUE(label->Obj().ActiveSelf());
    Seconds(0.2);  // past 3.0 s: the third tick has run the clock down
    EXPECT_FALSE(label->Obj().ActiveSelf());

    // Two reveals with no frame between them add their time, 3 + 3 = 6, while the label shows the
    // later word.
    Bank().ShowKanji(*Shown()[0]);
    Bank().ShowKanji(*Shown()[1]);
    EXPECT_EQ(Bank().kanjiTimer, 6);
    EXPECT_EQ(label->Text(), Shown()[1]->kanji);
}

}  // namespace
