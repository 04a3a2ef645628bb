#pragma once
// The game-state controller of one game: mode, score, multiplier chains, levels, the game clock,
// game over, and the kana bookkeeping (the supply for new blocks and the tally of the field).

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/CurrentInstance.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Required.h"
#include "platform/core/Routine.h"

namespace kf {
class Animator;
class Label;
class Object;
}  // namespace kf

struct WordDetail;
struct WordRecord;
class Word;
class WordSpawner;
class Block;

class AI : public kf::Component {
  public:
    static constexpr int NEXT_LEVEL_SCORE_REQ = 200;
    static constexpr int MAX_SCORE = 9999999;
    static constexpr int MAX_LEVEL = 10;
    static constexpr float CHAIN_SECONDS = 3.0f;
    static constexpr float LEVEL_SPAWN_STEP = 0.5f;
    static constexpr double STOP_TIME_DELAY = 0.3;
    // Kana that join the kana before them: small kana and the long-vowel mark.
    static constexpr std::string_view SMALL_KANA = "ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶー";
    static constexpr int WORDS_PER_BATCH = 4;
    // A refill comes when a new block finds this many units or fewer left.
    static constexpr std::size_t REFILL_AT = 7;

    static constexpr kf::Color HIGHLIGHT_TEXT_COLOR{26 / 255.0f, 75 / 255.0f, 90 / 255.0f, 1.0f};
    static constexpr kf::Color DEFAULT_TEXT_COLOR{210 / 255.0f, 210 / 255.0f, 210 / 255.0f, 1.0f};

    static kf::CurrentInstance<AI> ai;

    kf::Ref<WordSpawner> wordSpawner;
    std::vector<kf::Ref<Block>> blocksInScene;
    std::map<std::string, int> kanaInScene;
    std::deque<std::string> nextKana;
    float spawnEverySeconds = 20.0f;
    float secondsSinceLastSpawn = 0.0f;
    // The game screen must have these; a screen without them does not load.
    kf::Required<kf::Object> blockPanel;
    kf::Required<kf::Label> scoreValue;
    kf::Required<kf::Label> timeValue;
    kf::Required<kf::Label> levelValue;
    kf::Required<kf::Animator> multiplierAnimator;
    kf::Color defaultColor{1.0f, 1.0f, 1.0f, 0.2f};
    kf::Color highlightColor{253 / 255.0f, 253 / 255.0f, 253 / 255.0f, 185 / 255.0f};
    // The text of a highlighted word; the tutorial's fainter highlight needs a darker one to read.
    kf::Color highlightTextColor = HIGHLIGHT_TEXT_COLOR;
    bool challengeMode = false;
    int score = 0;
    int level = 1;
    int multiplier = 1;
    int wordCount = 0;
    int nextlevelLimit = NEXT_LEVEL_SCORE_REQ;
    // Seconds of game time played; derived from timerTicks, which counts exactly.
    float timer = 0.0f;
    float timeSinceLastWord = 0.0f;
    bool firstWord = true;
    bool gameOver = false;

    void Configure(const kf::ComponentSettings& settings) override;
    void Created() override;
    void Start() override;
    void Update() override;
    void Describe(kf::JsonWriter& out) const override;

    // --- Score, levels, clock -------------------------------------------------------------
    void UpdateScore(int blockCount);
    void SetMultiplier();
    void ShowMultiplier();
    void UpdateLevel();
    void CalculateTime();
    void DecreaseBlockSpawnDelay();
    std::int64_t TimerTicks() const { return timerTicks; }
    // "7" below a minute, "1:00", "62:05" from a minute on.
    static std::string FormatClock(std::int64_t ticks);

    // --- Game over ------------------------------------------------------------------------
    void GameOver();
    void StopGameProcesses();
    kf::Routine<> StopTime();
    void TouchableBlocks(bool blockTouchable);

    // --- Queries --------------------------------------------------------------------------
    // The bank items now shown, in search order.
    std::vector<Word*> GetWordsInPlay() const;
    // The blocks now on the field, in search order; also kept in blocksInScene.
    std::vector<Block*> GetBlocksInScene();
    // The game's word list as the bank reads it: the words of the words answer that can be spelled.
    static std::vector<WordDetail> GetWordDetails();
    // False for a word whose kana is empty or only white space: no block could ever spell it.
    static bool IsSpellable(const WordDetail& word);
    // The words that can be spelled, in their order; the others are named in one error line.
    static std::vector<WordDetail> SpellableWords(std::vector<WordDetail> words);

    // --- Kana -----------------------------------------------------------------------------
    static std::vector<std::string> KanaToArray(std::string_view word);
    static void GetCharactersFromKana(WordRecord& item);
    // Tops up the supply from the bank's words; the tutorial's supply is a fixed one.
    virtual void SetNextKana();
    // Gives b the next unit of the supply and counts it on the field; false with the supply empty.
    bool GiveNextKana(Block& b);
    void HighlightWordsInScene();
    bool FindKanaInScene(const WordRecord& item) const;
    static bool IsSmallKana(std::string_view character);

  private:
    static void ShowLabel(const kf::Required<kf::Label>& label, const std::string& text);
    std::int64_t timerTicks = 0;
    std::int64_t sinceLastWordTicks = 0;
};
