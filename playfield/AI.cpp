/*
 * Keeps the state of a running game: score, chain multiplier, level, clock, the queue of kana for
 * coming blocks and the count of kana on the field. UpdateScore settles the multiplier, adds the
 * points and may raise the level, which shortens the spawn delay. SetNextKana fills the queue from
 * the word list, and GiveNextKana moves one unit at a time to a block and counts it in
 * kanaInScene, which HighlightWordsInScene reads to mark the words that can be spelled. GameOver
 * takes effect once and stops time after a delay.
 */
#include "playfield/AI.h"

#include <algorithm>
#include <charconv>

#include "audio/MusicManager.h"
#include "audio/SFXManager.h"
#include "ingame/ButtonControls.h"
#include "ingame/CameraShake.h"
#include "ingame/OverlayController.h"
#include "ingame/Word.h"
#include "ingame/WordRecord.h"
#include "ingame/WordSpawner.h"
#include "net/JsonHelper.h"
#include "net/WordDetail.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Log.h"
#include "platform/core/ScreenData.h"
#include "platform/core/Utf8.h"
#include "platform/core/Value.h"
#include "platform/core/ui/Animator.h"
#include "platform/core/ui/Image.h"
#include "platform/core/ui/Label.h"
#include "playfield/Block.h"
#include "playfield/BlockAnimations.h"
#include "playfield/IListExtensions.h"
#include "playfield/WordAPI.h"

kf::CurrentInstance<AI> AI::ai;

namespace {

constexpr std::int64_t TICKS_PER_MINUTE = 60 * kf::Clock::TICKS_PER_SECOND;

kf::Object* FindAny(const char* name) {
    return kf::Engine::Current().Find(name, true);
}

kf::Value ColorValue(kf::Color c) {
    return kf::Value(std::vector<float>{c.r, c.g, c.b, c.a});
}

}  // namespace

void AI::Configure(const kf::ComponentSettings& s) {
    spawnEverySeconds = s.Float("spawnEverySeconds", spawnEverySeconds);
    defaultColor = s.ColorValue("defaultColor", defaultColor);
    highlightColor = s.ColorValue("highlightColor", highlightColor);
    scoreValue = s.Require<kf::Label>("ScoreValue");
    timeValue = s.Require<kf::Label>("TimeValue");
    levelValue = s.Require<kf::Label>("LevelValue");
    blockPanel = s.Require<kf::Object>("Block Panel");
    multiplierAnimator = s.Require<kf::Animator>("multiplierAnimation");
}

void AI::Created() {
    ai = this;
}

void AI::Start() {
    // StopTime leaves the time scale at 0 when a game ends, so a new game has to set it back.
    kf::Time::SetTimeScale(1.0f);
    ShowLabel(levelValue, std::to_string(level));
}

void AI::Update() {
    // CalculateTime also counts the time since the last word, which SetMultiplier checks, so this
    // call ages a chain only in challenge mode.
    if (challengeMode) CalculateTime();
}

void AI::ShowLabel(const kf::Required<kf::Label>& label, const std::string& text) {
    if (kf::Label* l = label.Get()) l->SetText(text);
}

// --- Score, levels, clock ------------------------------------------------------------------------

void AI::UpdateScore(int blockCount) {
    // At the cap nothing below runs: no sound, no chain and no new level.
    if (score >= MAX_SCORE) return;
    // Settled before the points are worked out, so the word that lengthens the chain is already
    // paid at the new rate.
    SetMultiplier();
    // Three blocks at multiplier 2 give 3 * 2 * 4 = 24 points. The sum is made in long long, so it
    // cannot overflow an int before it is cut to MAX_SCORE.
    long long gained = static_cast<long long>(blockCount) * multiplier * 4;
    score = static_cast<int>(std::min<long long>(score + gained, MAX_SCORE));
    ShowLabel(scoreValue, std::to_string(score));
    // One call raises the level by one at most, even if the score has passed the following limit
    // too.
    if (score >= nextlevelLimit) UpdateLevel();
}

// Each word in time adds 1 to the chain. After a slow word has set the count to 1, the next two
// quick words (2 and 3) keep multiplier 1, the fourth word gives 2 and every later one gives 3.
// From multiplier 2 on, the multiplier's own sound replaces the plain one.
void AI::SetMultiplier() {
    // The first word has no earlier word to be late after, so the time check is skipped for it.
    if (firstWord) {
        firstWord = false;
    } else if (sinceLastWordTicks >= kf::Clock::SecondsToTicks(CHAIN_SECONDS)) {
        // Too slow: this word starts a new chain.
        multiplier = 1;
        wordCount = 1;
        sinceLastWordTicks = 0;
        timeSinceLastWord = 0.0f;
        if (auto* sfx = SFXManager::item.Get()) SFXManager::PlaySound(sfx->correctSound);
        return;
    }
    sinceLastWordTicks = 0;
    timeSinceLastWord = 0.0f;
    wordCount += 1;
    if (wordCount == 4)
        multiplier = 2;
    else if (wordCount >= 5)
        multiplier = 3;
    if (multiplier >= 2) {
        ShowMultiplier();
    } else if (auto* sfx = SFXManager::item.Get()) {
        SFXManager::PlaySound(sfx->correctSound);
    }
}

void AI::ShowMultiplier() {
    auto* sfx = SFXManager::item.Get();
    kf::Animator* anim = multiplierAnimator.Get();
    // SetMultiplier comes here with 2 or 3 only, so the other branch stands for 3.
    if (multiplier == 2) {
        if (sfx) SFXManager::PlaySound(sfx->multiplier2x);
        if (anim) anim->Play("2xMultiplier");
    } else {
        if (sfx) SFXManager::PlaySound(sfx->multiplier3x);
        if (anim) anim->Play("3xMultiplier");
    }
}

void AI::UpdateLevel() {
    if (level >= MAX_LEVEL) return;
    level += 1;
    ShowLabel(levelValue, std::to_string(level));
    // Raised from the old limit and not from the score, so points beyond the limit already count
    // toward the next level.
    nextlevelLimit += NEXT_LEVEL_SCORE_REQ;
    DecreaseBlockSpawnDelay();
}

void AI::DecreaseBlockSpawnDelay() {
    // The level cap in UpdateLevel bounds how often this step is taken; the configured delay has
    // to be longer than all the steps together.
    spawnEverySeconds -= LEVEL_SPAWN_STEP;
}

void AI::CalculateTime() {
    // Counted in whole engine ticks: a float sum of frame steps would show 59 at one minute.
    std::int64_t step = kf::Time::GetClock().ScaledDelta();
    timerTicks += step;
    timer = static_cast<float>(kf::Clock::TicksToSeconds(timerTicks));
    sinceLastWordTicks += step % TICKS_PER_MINUTE;
    timeSinceLastWord = static_cast<float>(kf::Clock::TicksToSeconds(sinceLastWordTicks));
    ShowLabel(timeValue, FormatClock(timerTicks));
}

// Under a minute only the seconds are shown: 59 seconds give "59", 65 seconds give "1:05".
// Negative ticks read as 0.
std::string AI::FormatClock(std::int64_t ticks) {
    if (ticks < 0) ticks = 0;
    std::int64_t minutes = ticks / TICKS_PER_MINUTE;
    std::int64_t seconds = (ticks % TICKS_PER_MINUTE) / kf::Clock::TICKS_PER_SECOND;
    if (minutes < 1) return std::to_string(seconds);
    // m:ss, written without printf: the clock is shown anew every frame.
    char buffer[48];
    // A 64-bit count has at most 19 digits, so it fits in 24 places and leaves room for the colon
    // and the seconds.
    char* p = std::to_chars(buffer, buffer + 24, minutes).ptr;
    *p++ = ':';
    if (seconds < 10) *p++ = '0';
    p = std::to_chars(p, buffer + sizeof buffer, seconds).ptr;
    return std::string(buffer, p);
}

// --- Game over -----------------------------------------------------------------------------------

void AI::GameOver() {
    // StopGameProcesses sets this flag, so a second call neither plays the sound nor makes another
    // overlay.
    if (gameOver) return;
    StopGameProcesses();
    if (auto* sfx = SFXManager::item.Get()) SFXManager::PlaySound(sfx->gameOverSound);
    if (auto* controls = ButtonControls::btnControls.Get()) controls->RemovePlayPause();
    if (auto* overlays = OverlayController::item.Get()) overlays->CreateGameOverOverlay();
}

void AI::StopGameProcesses() {
    gameOver = true;
    auto* music = MusicManager::item.Get();
    if (music) StartRoutine(music->FadeOut(0.02f, 0.0f));
    StartRoutine(StopTime());
    if (auto* shake = kf::Engine::Current().FindComponent<CameraShake>(true)) shake->shakeDuration = 0.0f;
    WordSpawner::currentGuess.clear();
    if (kf::Object* blocks = FindAny("Blocks")) blocks->SetActive(false);
    // Still reaches blocks hidden by the step above, because GetBlocksInScene looks for hidden
    // ones too.
    TouchableBlocks(false);
    // The clock stops in a moment: what was still moving would stand half done under the panel.
    if (auto* field = BlockAnimations::item.Get()) field->RemoveCollapseEffects();
    if (auto* bank = WordSpawner::item.Get()) bank->CloseUp();
    if (music) music->menuMusicPlaying = false;
}

kf::Routine<> AI::StopTime() {
    co_await kf::Wait(STOP_TIME_DELAY);
    kf::Time::SetTimeScale(0.0f);
}

void AI::TouchableBlocks(bool blockTouchable) {
    // A block that a strike or a gust has taken stays untouchable until the effect has fired.
    for (Block* b : GetBlocksInScene())
        b->touchable = blockTouchable && !b->marked;
}

// --- Queries -------------------------------------------------------------------------------------

std::vector<Word*> AI::GetWordsInPlay() const {
    std::vector<Word*> out;
    for (kf::Object* o : kf::FindAllWithTag("Word"))
        if (Word* w = o->GetComponent<Word>()) out.push_back(w);
    return out;
}

std::vector<Block*> AI::GetBlocksInScene() {
    // Hidden blocks (paused, game over) are still on the field.
    std::vector<Block*> out;
    // Rebuilt together with the returned list, so the member shows the field as it was at the
    // latest call, not as it is at any moment.
    blocksInScene.clear();
    for (kf::Object* o : kf::Engine::Current().FindAllWithTag("Block", true)) {
        if (Block* b = o->GetComponent<Block>()) {
            out.push_back(b);
            blocksInScene.emplace_back(b);
        }
    }
    return out;
}

// When the JSON yields no list, the result is an empty one, so callers have to cope with having no
// words.
std::vector<WordDetail> AI::GetWordDetails() {
    return SpellableWords(
        JsonHelper::FromJson<WordDetail>(WordAPI::wordsJSON).value_or(std::vector<WordDetail>{}));
}

bool AI::IsSpellable(const WordDetail& word) {
    // Unicode's white space, the ideographic space of Japanese text among it.
    static constexpr std::string_view BLANKS[] = {
        " ",      "\t",     "\n",     "\v",     "\f",     "\r",     "\u0085", "\u00A0", "\u1680",
        "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
        "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
    // One character that is not blank is enough. An empty kana text has none and so fails like a
    // blank one.
    for (const std::string& c : kf::Utf8::Characters(word.kana))
        if (std::find(std::begin(BLANKS), std::end(BLANKS), c) == std::end(BLANKS)) return true;
    return false;
}

std::vector<WordDetail> AI::SpellableWords(std::vector<WordDetail> words) {
    // A word that cannot be spelled would hold its slot for good, and a list of nothing else
    // would fill the field with blank blocks.
    constexpr std::size_t NAMED = 20;
    std::string named;
    std::size_t leftOut = 0;
    std::erase_if(words, [&](const WordDetail& w) {
        if (IsSpellable(w)) return false;
        if (leftOut++ < NAMED) named += (named.empty() ? "" : ", ") + std::to_string(w.id);
        return true;
    });
    // With 23 words left out, the first 20 ids are named and " and 3 more" follows.
    if (leftOut > NAMED) named += " and " + std::to_string(leftOut - NAMED) + " more";
    if (leftOut > 0) kf::Log::Error("Words with no kana left out of the game, ids " + named);
    return words;
}

// --- Kana ----------------------------------------------------------------------------------------

bool AI::IsSmallKana(std::string_view character) {
    // Every joining kana is one three-byte character.
    if (character.size() != 3) return false;
    // SMALL_KANA may hold three-byte characters only: steps of 3 then compare one whole character
    // each time.
    for (std::size_t i = 0; i < SMALL_KANA.size(); i += 3)
        if (SMALL_KANA.substr(i, 3) == character) return true;
    return false;
}

// Splits a word into the units that blocks carry, joining a small kana to the unit before it. If J
// is a joining kana, A J B gives the two units AJ and B, while J A gives J and A.
std::vector<std::string> AI::KanaToArray(std::string_view word) {
    std::vector<std::string> units;
    // Broken bytes read as U+FFFD, so a bad record gives odd blocks, never a crash.
    for (std::string& c : kf::Utf8::Characters(word)) {
        // A joining kana with nothing before it stands as a unit of its own.
        if (IsSmallKana(c) && !units.empty())
            units.back() += c;
        else
            units.push_back(std::move(c));
    }
    return units;
}

// Units A, B, A give a count of 2 for A and 1 for B. The counts are added to and not reset, so a
// second run on the same record would double them.
void AI::GetCharactersFromKana(WordRecord& item) {
    for (const std::string& u : KanaToArray(item.kana))
        item.kanaCounts[u] += 1;
}

void AI::SetNextKana() {
    WordSpawner* bank = wordSpawner.Get();
    if (!bank) bank = WordSpawner::item.Get();
    if (!bank) return;
    const auto& words = bank->wordsList;
    // A list too short for one batch of four makes one batch of all its words, so new blocks
    // still get kana.
    const std::size_t batchSize = words.size() < WORDS_PER_BATCH ? words.size() : WORDS_PER_BATCH;
    std::vector<std::string> batch;
    std::size_t k = 0;
    for (const WordRecord& w : words) {
        batch.insert(batch.end(), w.kanaArray.begin(), w.kanaArray.end());
        // Shuffling stays inside a batch, so the kana of its words lie close together in the queue
        // and those words can be spelled soon. With batches of four, ten words queue the kana of
        // eight, and the last two add nothing in this pass.
        if (++k == batchSize) {
            IListExtensions::Shuffle(batch);
            nextKana.insert(nextKana.end(), batch.begin(), batch.end());
            batch.clear();
            k = 0;
        }
    }
    bank->CollectWordIds();
}

// Returns false and leaves the block as it was when the queue is empty; this method does not
// refill it, so SetNextKana has to run first.
bool AI::GiveNextKana(Block& b) {
    if (nextKana.empty()) return false;
    std::string unit = std::move(nextKana.front());
    nextKana.pop_front();
    b.SetText(unit);
    // This count has to fall again when the block leaves the field, or FindKanaInScene would count
    // kana that are gone.
    kanaInScene[unit] += 1;
    return true;
}

void AI::HighlightWordsInScene() {
    for (Word* w : GetWordsInPlay()) {
        bool playable = FindKanaInScene(*w);
        // Kept current for a struck word as well; only its colours are left alone below.
        w->highlighted = playable;
        // A word a strike is about to take keeps the strike's tint.
        if (w->struck) continue;
        kf::Object& o = w->Obj();
        if (auto* background = o.GetComponentInChildren<kf::Image>(true))
            background->color = playable ? highlightColor : defaultColor;
        if (auto* label = o.GetComponentInChildren<kf::Label>(true))
            label->SetColor(playable ? highlightTextColor : DEFAULT_TEXT_COLOR);
    }
}

// Compares amounts, not just presence: a word that needs A twice fails while the field holds one
// A. Each word is checked by itself, so two words may both pass on the same blocks. A record
// without counts passes.
bool AI::FindKanaInScene(const WordRecord& item) const {
    for (const auto& [unit, needed] : item.kanaCounts) {
        auto it = kanaInScene.find(unit);
        if (it == kanaInScene.end() || it->second < needed) return false;
    }
    return true;
}

void AI::Describe(kf::JsonWriter& out) const {
    out.Set("score", score);
    out.Set("multiplier", multiplier);
    out.Set("level", level);
    out.Set("timer", timer);
    out.Set("timeSinceLastWord", timeSinceLastWord);
    out.Set("wordCount", wordCount);
    out.Set("nextlevelLimit", nextlevelLimit);
    out.Set("firstWord", firstWord);
    // Written in queue order, so the first entry is the unit the next block will get.
    out.Set("nextKana", kf::Value(std::vector<std::string>(nextKana.begin(), nextKana.end())));
    out.Set("kanaInScene", kf::Value(kanaInScene));
    out.Set("spawnEverySeconds", spawnEverySeconds);
    out.Set("secondsSinceLastSpawn", secondsSinceLastSpawn);
    out.Set("gameOver", gameOver);
    out.Set("challengeMode", challengeMode);
    out.Set("defaultColor", ColorValue(defaultColor));
    out.Set("highlightColor", ColorValue(highlightColor));
}
