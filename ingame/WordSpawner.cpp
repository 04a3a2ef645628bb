/*
 * Runs the word bank: it places the first words, replaces those that leave and shows the kanji of
 * a spelled one. RemoveFoundWord hands the gap to MoveWords, which starts MoveWord to lift the
 * words below and WaitToAddWord to bring in the next id of nextWordIds. newWordAdded is the lock
 * on this cycle: MoveWords clears it, AddNewWord sets it, and removals in between wait in
 * waitingGaps. For a spelled word ShowKanji must run before RemoveFoundWord, or the word is
 * counted as missed.
 */
#include "ingame/WordSpawner.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ingame/KanjiHighlight.h"
#include "ingame/KanjiPanel.h"
#include "ingame/Word.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Log.h"
#include "platform/core/Value.h"
#include "platform/core/ui/Animator.h"
#include "platform/core/ui/Label.h"
#include "playfield/AI.h"
#include "playfield/IListExtensions.h"
#include "playfield/WordAPI.h"

kf::CurrentInstance<WordSpawner> WordSpawner::item;
kf::EngineLocal<std::vector<std::string>> WordSpawner::currentGuess;

namespace {

// Slot heights top to bottom. Slot 11 only exists as the slot above which nothing ever rests:
// words are placed in slots 1 to 10.
constexpr float SLOT_HEIGHTS[] = {6.275f, 5.870f, 5.465f, 5.060f, 4.655f, 4.250f,
                                  3.845f, 3.440f, 3.035f, 2.630f, 2.225f};

}  // namespace

void WordSpawner::Configure(const kf::ComponentSettings& settings) {
    wordTemplate = settings.Template("wordTemplate");
}

void WordSpawner::BuildSlotTable() {
    static std::uint64_t tablesBuilt = 0;
    // Counting starts at 1, so 0 stays free to mean that no table is built, which Word::TargetSlot
    // checks.
    slotTable = ++tablesBuilt;
    wordYSnapPos.clear();
    for (std::size_t i = 0; i < std::size(SLOT_HEIGHTS); ++i)
        wordYSnapPos.emplace_back(SLOT_HEIGHTS[i], SLOT_HEIGHTS[i == 0 ? 0 : i - 1]);
}

void WordSpawner::Created() {
    item = this;
    // A new bank is a new game: a guess the last game left (blocks selected, then the player
    // left) must not hold up its first word.
    currentGuess.clear();
    if (AI* ai = AI::ai.Get()) ai->wordSpawner = this;
    BuildSlotTable();
    auto& engine = Obj().GetEngine();
    wordBank = engine.Find("Word Bank", true);
    kanjiTexts.clear();
    if (auto* panel = engine.FindComponent<KanjiPanel>(true))
        for (kf::Label* label : panel->Obj().GetComponentsInChildren<kf::Label>(true))
            kanjiTexts.emplace_back(label);
    if (auto* highlight = engine.FindComponent<KanjiHighlight>(true))
        kanjiGrowth = highlight->Obj().GetComponent<kf::Animator>();
}

void WordSpawner::Start() {
    AI* ai = AI::ai.Get();
    if (const WordAPI* api = WordAPI::wordAPI.Get()) comeBackOnce = api->reviewGame;
    wordDetails = GetWordDetails();
    SpawnInitialWords();
    // Comes before the drop below, which takes ids off the front of the queue and needs them there
    // in the order the words were placed.
    if (ai) ai->SetNextKana();
    // The words just placed are in the bank already; the queue starts with the next one. A short
    // list places fewer than ten, and only those are dropped.
    std::size_t placed = std::min<std::size_t>(BANK_SIZE, wordDetails.size());
    for (std::size_t i = 0; i < placed && !nextWordIds.empty(); ++i)
        nextWordIds.pop_front();
    UpdatekanjiTimer();
    StartRepeating(1.0, 1.0, [this] { UpdatekanjiTimer(); });
}

void WordSpawner::Update() {
    if (kanjiTimer > 0 || kanjiTexts.empty()) return;
    kf::Label* first = kanjiTexts.front().Get();
    if (first && first->Obj().ActiveSelf()) HideKanji();
}

std::vector<WordDetail> WordSpawner::GetWordDetails() const {
    return AI::GetWordDetails();
}

void WordSpawner::SpawnInitialWords() {
    if (shuffleWords) IListExtensions::Shuffle(wordDetails);
    wordsList.reserve(wordDetails.size());
    for (std::size_t i = 0; i < wordDetails.size(); ++i) {
        // Only the first ten get an item: making and dropping one for every word of a long list
        // would cost the start far more than the list itself.
        if (i >= static_cast<std::size_t>(BANK_SIZE)) {
            wordsList.push_back(MakeRecord(wordDetails[i]));
            continue;
        }
        // CreateWord also appends the record, so wordsList follows the order of wordDetails
        // through both branches.
        if (Word* word = CreateWord(wordDetails[i], true)) PlaceWordInScene(wordYSnapPos[i].first, *word);
    }
}

WordRecord WordSpawner::MakeRecord(const WordDetail& detail) {
    WordRecord record;
    record.kanaArray = AI::KanaToArray(detail.kana);
    record.meaning = detail.meaning;
    record.kana = detail.kana;
    record.kanji = detail.kanji;
    record.id = detail.id;
    if (AI::ai.Get()) AI::GetCharactersFromKana(record);
    return record;
}

Word* WordSpawner::CreateWord(const WordDetail& detail, bool gameStart) {
    if (!wordTemplate) return nullptr;
    kf::Object& object = Obj().GetEngine().Instantiate(wordTemplate, wordBank.Get());
    // Not shown until it is placed in a slot.
    object.SetActive(false);
    if (auto* label = object.GetComponentInChildren<kf::Label>(true)) label->SetText(detail.meaning);
    Word* word = object.GetComponent<Word>();
    if (!word) word = &object.AddComponent<Word>();
    // Assigns only the WordRecord part and leaves the item's slot, speed and flags alone.
    static_cast<WordRecord&>(*word) = MakeRecord(detail);
    if (gameStart || keepEveryWord) wordsList.push_back(static_cast<const WordRecord&>(*word));
    return word;
}

void WordSpawner::PlaceWordInScene(float initialYPos, Word& word) {
    // The slot is set before the word becomes active, so its first Update already measures from
    // the right height.
    word.previousYPos = initialYPos;
    word.Obj().SetPosition({INITIAL_WORD_POS_X, initialYPos, 0.0f});
    word.Obj().SetActive(true);
    bool seen = std::any_of(shownWords.begin(), shownWords.end(),
                            [&](const WordRecord& r) { return r.id == word.id; });
    if (!seen) shownWords.push_back(static_cast<const WordRecord&>(word));
    // Tallied on each entry, while shownWords takes an id only once: a word that enters twice is
    // one review record but two showings.
    tally.Shown(word.id, Now());
}

std::int64_t WordSpawner::Now() const {
    return Obj().GetEngine().GetClock().ScaledNow();
}

// Only the first unit is compared: a wrong guess of ね, ず counts against ねこ and ねつ alike.
void WordSpawner::CountWrongTry(const std::vector<std::string>& guess) {
    if (guess.empty()) return;
    if (AI* ai = AI::ai.Get())
        for (Word* word : ai->GetWordsInPlay())
            if (!word->kanaArray.empty() && word->kanaArray.front() == guess.front())
                tally.WrongTry(word->id);
}

std::vector<WordRecord> WordSpawner::MissedWords() const {
    std::vector<WordRecord> out;
    for (const WordRecord& r : shownWords)
        if (std::find(spelledIds.begin(), spelledIds.end(), r.id) == spelledIds.end()) out.push_back(r);
    return out;
}

std::vector<WordRecord> WordSpawner::SpelledWords() const {
    std::vector<WordRecord> out;
    for (std::int32_t id : spelledIds)
        for (const WordRecord& r : shownWords)
            if (r.id == id) {
                out.push_back(r);
                break;
            }
    return out;
}

void WordSpawner::RemoveFoundWord(Word& foundWord) {
    // The gap is where the word rests or was about to rest: a word taken while the bank closes
    // up leaves its gap in the slot it was moving to, so a later move fills that one.
    float yPos = foundWord.RestingSlot();
    // An id other than the one ShowKanji last handled leaves as a miss. In a review game its first
    // miss puts it at the front of the queue, ahead of the words already waiting.
    if (foundWord.id != justSpelled) {
        tally.Missed(foundWord.id);
        if (comeBackOnce && std::find(cameBack.begin(), cameBack.end(), foundWord.id) == cameBack.end()) {
            cameBack.push_back(foundWord.id);
            nextWordIds.push_front(foundWord.id);
        }
    }
    justSpelled = 0;
    kf::Destroy(&foundWord.Obj());
    MoveWords(yPos);
    currentGuess.clear();
}

void WordSpawner::MoveWords(float yPos) {
    // One replacement at a time: a second removal waits until the first new word is in.
    if (!newWordAdded) {
        int ticket = nextGapTicket++;
        waitingGaps[ticket] = yPos;
        StartRoutine(WaitToMoveWords(ticket));
        return;
    }
    newWordAdded = false;
    // While a gap at 4.655 is being closed, one waiting at 3.035 becomes 3.440; without this shift
    // its own move would start from the wrong slot.
    for (auto& [ticket, gap] : waitingGaps)
        if (gap < yPos) gap = SlotAbove(gap);
    std::vector<kf::Ref<Word>> movingWords;
    // The comparison is strict, so the removed word, whose slot equals yPos, is not picked even if
    // the list still holds it.
    if (AI* ai = AI::ai.Get())
        for (Word* word : ai->GetWordsInPlay())
            if (word->RestingSlot() < yPos) movingWords.emplace_back(word);
    // All are flagged before the first one rises, so RestingSlot gives their final slots
    // throughout the stagger and a removal in that time records the right gap.
    for (const kf::Ref<Word>& word : movingWords)
        word->risePending = true;
    int count = static_cast<int>(movingWords.size());
    StartRoutine(MoveWord(std::move(movingWords)));
    StartRoutine(WaitToAddWord(count));
}

void WordSpawner::CloseUp() {
    StopRoutines();
    waitingGaps.clear();
    // The routine that would have set this was just stopped. Left false, it would make later calls
    // to MoveWords wait for a word that is not coming.
    newWordAdded = true;
    AI* ai = AI::ai.Get();
    if (!ai) return;
    std::vector<Word*> words = ai->GetWordsInPlay();
    // Sorted before the loop resets speed and risePending, because RestingSlot reads both to tell
    // where a moving word belongs.
    std::stable_sort(words.begin(), words.end(),
                     [](const Word* a, const Word* b) { return a->RestingSlot() > b->RestingSlot(); });
    for (std::size_t i = 0; i < words.size() && i < wordYSnapPos.size(); ++i) {
        Word& word = *words[i];
        word.speed = 0.0f;
        word.risePending = false;
        word.previousYPos = wordYSnapPos[i].first;
        word.Obj().SetPosition({INITIAL_WORD_POS_X, word.previousYPos, 0.0f});
    }
}

kf::Routine<> WordSpawner::WaitToMoveWords(int ticket) {
    // Looks again every 0.2 seconds. When several removals wait, the first to get through clears
    // newWordAdded inside MoveWords, so the others keep waiting.
    do {
        co_await kf::Wait(0.2);
    } while (!newWordAdded);
    auto gap = waitingGaps.find(ticket);
    if (gap == waitingGaps.end()) co_return;
    float yPos = gap->second;
    // Taken out first, so MoveWords shifts only the gaps that are still waiting.
    waitingGaps.erase(gap);
    MoveWords(yPos);
}

kf::Routine<> WordSpawner::MoveWord(std::vector<kf::Ref<Word>> movingWords) {
    for (const kf::Ref<Word>& ref : movingWords) {
        co_await kf::Wait(0.1);
        // A word struck or spelled while it waited its turn is gone.
        if (Word* word = ref.Get()) {
            // A word still rising from an earlier move goes on from the slot it is heading to.
            word->risePending = false;
            // Relies on risePending being cleared first. A word caught rising from 2.630 takes
            // 3.035 as its new start and stops at 3.440; with the flag still set it would end one
            // slot too high.
            word->previousYPos = word->RestingSlot();
            word->speed = Word::RISE_SPEED;
        }
    }
}

kf::Routine<> WordSpawner::WaitToAddWord(int wordCount) {
    // Longer than the 0.1 second stagger in MoveWord: with nine words to lift, the last starts
    // after about 0.9 seconds and the new word enters after about 1.35.
    co_await kf::Wait(wordCount * 0.15);
    AddNewWord();
}

void WordSpawner::AddNewWord() {
    // Asks for the next round while one id is still queued, rather than after the queue has run
    // dry.
    if (nextWordIds.size() <= 1) {
        IListExtensions::Shuffle(wordsList);
        if (AI* ai = AI::ai.Get()) ai->SetNextKana();
    }
    if (nextWordIds.empty()) return;
    std::int32_t id = nextWordIds.front();
    auto detail = std::find_if(wordDetails.begin(), wordDetails.end(),
                               [id](const WordDetail& d) { return d.id == id; });
    if (detail == wordDetails.end()) {
        kf::Log::Error("Word with ID " + std::to_string(id) + " not found in playable words");
        return;
    }
    Word* word = CreateWord(*detail, false);
    if (!word) return;
    PlaceWordInScene(NEW_WORD_Y, *word);
    nextWordIds.pop_front();
    newWordAdded = true;
}

void WordSpawner::CollectWordIds() {
    // Queued before the shuffle, so this round follows the list as it stood and the shuffle only
    // affects the next one. At the start that order matches the slots, which lets Start drop the
    // placed words from the front.
    for (const WordRecord& record : wordsList)
        nextWordIds.push_back(record.id);
    IListExtensions::Shuffle(wordsList);
}

void WordSpawner::ShowKanji(const Word& correctlySpelledWord) {
    // An id is listed once, at its first spelling, while the tally below counts each spelling.
    if (std::find(spelledIds.begin(), spelledIds.end(), correctlySpelledWord.id) == spelledIds.end())
        spelledIds.push_back(correctlySpelledWord.id);
    tally.Spelled(correctlySpelledWord.id, Now());
    justSpelled = correctlySpelledWord.id;
    for (const kf::Ref<kf::Label>& ref : kanjiTexts)
        if (kf::Label* label = ref.Get()) label->SetText(correctlySpelledWord.kanji);
    if (!kanjiTexts.empty())
        if (kf::Label* first = kanjiTexts.front().Get()) first->Obj().SetActive(true);
    if (kf::Animator* growth = kanjiGrowth.Get()) growth->Play("Kanji Growth");
    // Added rather than set: a word spelled with 2 seconds left on the timer brings it to 5, so
    // the new kanji stays up longer.
    kanjiTimer += KANJI_SHOW_SECONDS;
}

void WordSpawner::UpdatekanjiTimer() {
    if (kanjiTimer > 0) --kanjiTimer;
}

void WordSpawner::HideKanji() {
    if (kanjiTexts.empty()) return;
    if (kf::Label* first = kanjiTexts.front().Get()) first->Obj().SetActive(false);
}

float WordSpawner::NearestSlot(float yPos) const {
    // The strict comparison keeps the higher slot on a tie. A height beyond the table gives the
    // end slot, so 7.0 gives 6.275.
    float best = SLOT_HEIGHTS[0];
    for (float slot : SLOT_HEIGHTS)
        if (std::fabs(slot - yPos) < std::fabs(best - yPos)) best = slot;
    return best;
}

float WordSpawner::SlotAbove(float yPos) const {
    // NearestSlot returns one of the table's own heights, so the exact comparison below can match:
    // 2.7 becomes 2.630, whose slot above is 3.035.
    float key = NearestSlot(yPos);
    for (const auto& [slot, above] : wordYSnapPos)
        if (slot == key) return above;
    return key;
}

void WordSpawner::Describe(kf::JsonWriter& out) const {
    kf::Value list = kf::Value::MakeArray();
    for (const WordRecord& record : wordsList)
        list.Push(record.id);
    out.Set("wordsList", list);
    out.Set("nextWordIds", kf::Value(std::vector<std::int32_t>(nextWordIds.begin(), nextWordIds.end())));
    out.Set("newWordAdded", newWordAdded);
    out.Set("kanjiTimer", kanjiTimer);
    out.Set("currentGuess", kf::Value(currentGuess));
    out.Set("wordDetailCount", static_cast<int>(wordDetails.size()));
}
