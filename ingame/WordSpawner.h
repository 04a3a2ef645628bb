#pragma once
// The word bank: ten words shown by meaning, the queue of words that enter next, the rise of
// the words below a removed one, and the kanji shown after a word is found.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ingame/WordRecord.h"
#include "ingame/WordTally.h"
#include "net/WordDetail.h"
#include "platform/core/Component.h"
#include "platform/core/CurrentInstance.h"
#include "platform/core/EngineLocal.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/core/ScreenData.h"

namespace kf {
class Animator;
class Label;
class Object;
}  // namespace kf

class Word;

class WordSpawner : public kf::Component {
  public:
    static constexpr float INITIAL_WORD_POS_X = -0.75f;
    static constexpr int BANK_SIZE = 10;
    static constexpr float SLOT_SPACING = 0.405f;
    static constexpr float TOP_SLOT_Y = 6.275f;
    static constexpr float NEW_WORD_Y = 2.630f;  // slot 10, where every new word enters
    static constexpr int KANJI_SHOW_SECONDS = 3;

    static kf::CurrentInstance<WordSpawner> item;
    // The kana of the selected blocks, in the order they were tapped.
    static kf::EngineLocal<std::vector<std::string>> currentGuess;

    std::vector<WordRecord> wordsList;
    // For the review: every word the bank has shown, in the order it first came, and the ids
    // of the words spelled, in the order they were spelled.
    std::vector<WordRecord> shownWords;
    std::vector<std::int32_t> spelledIds;
    // What the game saw of each word, for the review report.
    WordTally tally;
    // A review game: a word missed comes back next, once.
    bool comeBackOnce = false;
    std::vector<std::int32_t> cameBack;
    // Its words have been reported (at game over, or as the study game was left).
    bool reported = false;
    std::vector<WordDetail> wordDetails;
    std::deque<std::int32_t> nextWordIds;
    bool newWordAdded = true;
    // Slot heights top to bottom, each with the height of the slot above it (slot 1 maps to itself).
    std::vector<std::pair<float, float>> wordYSnapPos;
    // Which table that is, unique over all banks: a new number each time it is built, so a word can
    // keep the slot it looked up until the table changes.
    std::uint64_t slotTable = 0;
    kf::Ref<kf::Object> wordBank;
    std::vector<kf::Ref<kf::Label>> kanjiTexts;
    kf::Ref<kf::Animator> kanjiGrowth;
    int kanjiTimer = 0;
    kf::TemplateRef wordTemplate;
    // The game's bank deals its words in a random order and keeps the records of the first ones;
    // the tutorial's shows its list as written and keeps every word it makes.
    bool shuffleWords = true;
    bool keepEveryWord = false;

    void Configure(const kf::ComponentSettings& settings) override;
    void Created() override;
    void Start() override;
    void Update() override;
    void Describe(kf::JsonWriter& out) const override;

    void RemoveFoundWord(Word& foundWord);
    void MoveWords(float yPos);
    // Ends the bank's moves at once: no word rises or enters any more, and the words shown stand
    // on the top slots in their order, one to a slot.
    void CloseUp();
    void AddNewWord();
    void CollectWordIds();
    void ShowKanji(const Word& correctlySpelledWord);
    // A wrong entry of `guess` (its kana units): a wrong try of each word in the bank it begins.
    void CountWrongTry(const std::vector<std::string>& guess);
    // The words of this bank: the game's answer from the server, or the tutorial's own list.
    virtual std::vector<WordDetail> GetWordDetails() const;

    void SpawnInitialWords();
    Word* CreateWord(const WordDetail& detail, bool gameStart);
    // The record of a word as the bank keeps it, its kana cut into units and counted.
    static WordRecord MakeRecord(const WordDetail& detail);
    void PlaceWordInScene(float initialYPos, Word& word);
    void UpdatekanjiTimer();
    void HideKanji();

    // Shown and never spelled (struck by lightning counts as missed), in the order shown; and
    // spelled, in the order spelled.
    std::vector<WordRecord> MissedWords() const;
    std::vector<WordRecord> SpelledWords() const;

    // The height of the slot above the slot at `yPos` (the nearest slot of the table).
    float SlotAbove(float yPos) const;
    // The nearest height of the table to `yPos`.
    float NearestSlot(float yPos) const;

  private:
    // Gaps of removals still waiting for their turn, by ticket. Each move that runs first shifts
    // the waiting gaps below it up one slot, as the words around them rise.
    std::map<int, float> waitingGaps;
    int nextGapTicket = 0;
    // The word ShowKanji was last given, until it leaves the bank: any other word leaves unspelled.
    std::int32_t justSpelled = 0;
    std::int64_t Now() const;

    kf::Routine<> WaitToMoveWords(int ticket);
    kf::Routine<> MoveWord(std::vector<kf::Ref<Word>> movingWords);
    kf::Routine<> WaitToAddWord(int wordCount);
    void BuildSlotTable();
};
