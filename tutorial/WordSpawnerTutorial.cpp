/*
 * Overrides GetWordDetails so that the bank's words are parsed from a JSON string built into the
 * program, and hands the bank to the tutorial's script.
 */
#include "tutorial/WordSpawnerTutorial.h"

#include "net/JsonHelper.h"
#include "tutorial/Tutorial.h"

kf::CurrentInstance<WordSpawnerTutorial> WordSpawnerTutorial::item;

// The kana of id 3 equals TutorialBlock::HINT_WORD; change both together, or the hint no longer
// points at a word in the bank.
const char* const WordSpawnerTutorial::TUTORIAL_WORDS = R"({"data": [
    {"id": 1, "meaning": "umbrella", "kana": "かさ", "kanji": "傘"},
    {"id": 2, "meaning": "cat", "kana": "ねこ", "kanji": "猫"},
    {"id": 3, "meaning": "japanese", "kana": "にほんご", "kanji": "日本語"},
    {"id": 4, "meaning": "glasses", "kana": "めがね", "kanji": "眼鏡"},
    {"id": 5, "meaning": "to talk", "kana": "はなす", "kanji": "話す"},
    {"id": 6, "meaning": "to run", "kana": "はしる", "kanji": "走る"},
    {"id": 7, "meaning": "dictionary", "kana": "じしょ", "kanji": "辞書"},
    {"id": 8, "meaning": "heart", "kana": "こころ", "kanji": "心"},
    {"id": 9, "meaning": "apple", "kana": "りんご", "kanji": "林檎"},
    {"id": 10, "meaning": "clock", "kana": "とけい", "kanji": "時計"}
]})";

WordSpawnerTutorial::WordSpawnerTutorial() {
    shuffleWords = false;
    keepEveryWord = true;
}

void WordSpawnerTutorial::Created() {
    WordSpawner::Created();
    item = this;
    // The script gets this reference only if it already exists at this point.
    if (Tutorial* script = Tutorial::item.Get()) script->wordSpawner = this;
}

std::vector<WordDetail> WordSpawnerTutorial::GetWordDetails() const {
    // If the list cannot be read, the result is an empty vector.
    return JsonHelper::FromJson<WordDetail>(TUTORIAL_WORDS).value_or(std::vector<WordDetail>{});
}
