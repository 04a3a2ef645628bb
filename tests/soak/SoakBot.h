#pragma once
// A player for headless games: it spells highlighted words by tapping their blocks and tapping
// the last one again, makes wrong guesses, clears by swiping left, calls rows by swiping down, taps
// ice, lightning and wind blocks, pauses and resumes, and checks the field's invariants after every
// frame. Shared by the soak test and the benchmark.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ingame/LightningBlock.h"
#include "ingame/WindBlock.h"
#include "ingame/Word.h"
#include "ingame/WordSpawner.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/driver/DriverOps.h"
#include "playfield/AI.h"
#include "playfield/Block.h"
#include "playfield/BlockAnimations.h"
#include "playfield/BlockPanel.h"
#include "playfield/IceBlock.h"
#include "playfield/Spawner.h"

namespace kf::test {

struct BotOptions {
    bool challenge = true;
    std::uint64_t seed = 1;
    // The game is left after this much frame time even without a game over.
    double maxSeconds = 120.0;
    double wrongGuessChance = 0.15;
    double swipeDownChance = 0.05;
    double swipeLeftChance = 0.05;
    int thinkFrames = 30;
    int framesBetweenTaps = 6;
    // Chance, at a decision, to tap a special block that has landed, and to pause for a moment.
    double specialTapChance = 0.5;
    double pauseChance = 0.02;
    // Every row brings a special block (the spawner's chance held at its top), so strikes, gusts
    // and freezes overlap.
    bool specialsEveryRow = false;
};

// Starts a game through the driver's op, as a test tool would.
inline void StartGameOp(const std::string& mode, const std::string& wordsBody) {
    const DriverOps::Handler* op = DriverOps::Find("start_game");
    if (!op) throw DriverError("start_game is not registered");
    Value request = Value::MakeObject();
    request.Set("op", "start_game");
    request.Set("mode", mode);
    request.Set("words", wordsBody);
    (*op)(request);
}

class SoakBot {
  public:
    static constexpr std::int64_t FRAME_TICKS = Clock::TICKS_PER_SECOND / 60;

    SoakBot(Engine& engine, BotOptions options) : engine(engine), options(options), rng(options.seed) {}

    // Plays the running game to its end (game over, or the time limit), checking every frame.
    void Play() {
        AI* ai = AI::ai.Get();
        if (!ai) {
            failures.push_back("no game is running");
            return;
        }
        lastScore = ai->score;
        for (const auto& o : engine.Objects())
            lastSerial = std::max(lastSerial, o->Serial());
        for (Block* b : engine.FindComponents<Block>(true))
            lastBlocks.push_back(b->Obj().Serial());
        const long maxFrames = static_cast<long>(options.maxSeconds * 60.0);
        int framesAfterOver = 0;
        nextDecision = options.thinkFrames;
        while (frames < maxFrames && failures.size() < 5) {
            if (options.specialsEveryRow)
                if (Spawner* spawner = Spawner::spawner.Get())
                    spawner->elementalSpawnProbability = Spawner::ELEMENTAL_CHANCE_MAX;
            RunDueActions();
            engine.Step(FRAME_TICKS);
            ++frames;
            Check();
            ai = AI::ai.Get();
            if (!ai) {
                failures.push_back("the game-state controller went away");
                return;
            }
            if (ai->gameOver) {
                gameOver = true;
                if (++framesAfterOver > 40) break;
                continue;
            }
            if (plan.empty() && frames >= nextDecision) Decide(*ai);
        }
    }

    // A strike waits a second and a gust half a second: no block stays taken much longer.
    static constexpr double MAX_MARKED_SECONDS = 1.2;

    std::vector<std::string> failures;
    int wordsSpelled = 0;
    int wrongGuesses = 0;
    int swipes = 0;
    int iceTaps = 0;
    int lightningTaps = 0;
    int windTaps = 0;
    int pauses = 0;
    long frames = 0;
    bool gameOver = false;

  private:
    struct Action {
        enum class Kind { Tap, Submit, Down, Move, Up, Special } kind;
        long frame;
        Ref<Object> target;
        Vec2 point;
    };

    double Uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); }
    std::size_t Pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); }

    void Fail(const std::string& what) {
        failures.push_back("frame " + std::to_string(frames) + ": " + what);
    }

    std::vector<Block*> KanaBlocks() const {
        std::vector<Block*> out;
        for (Block* b : engine.FindComponents<Block>(true))
            if (!b->elemental) out.push_back(b);
        return out;
    }

    static int SelectedCount(const std::vector<Block*>& blocks) {
        int n = 0;
        for (Block* b : blocks)
            n += b->blockSelected ? 1 : 0;
        return n;
    }

    void RunDueActions() {
        while (!plan.empty() && plan.front().frame <= frames) {
            Action action = plan.front();
            plan.pop_front();
            InputState& input = engine.GetInput();
            switch (action.kind) {
                case Action::Kind::Down:
                    input.QueuePointerDown(action.point);
                    break;
                case Action::Kind::Move:
                    input.QueuePointerMove(action.point);
                    break;
                case Action::Kind::Up:
                    input.QueuePointerUp(action.point);
                    break;
                case Action::Kind::Tap:
                case Action::Kind::Submit:
                case Action::Kind::Special: {
                    if (!action.target && !pendingOverlayButton.empty()) {
                        std::string path = "PauseOverlay(Clone)/" + pendingOverlayButton;
                        pendingOverlayButton.clear();
                        if (Object* button = engine.Find(path)) engine.Tap(*button);
                        break;
                    }
                    Object* target = action.target.Get();
                    if (!target || !target->ActiveInHierarchy()) {
                        // The block went (or the field was hidden): give up this word.
                        plan.clear();
                        return;
                    }
                    if (action.kind == Action::Kind::Submit)
                        Submit(*target);
                    else if (action.kind == Action::Kind::Special)
                        TapSpecial(*target);
                    else
                        engine.Tap(*target);
                    break;
                }
            }
        }
    }

    void TapSpecial(Object& target) {
        Block* b = target.GetComponent<Block>();
        if (!b || !b->touchable) return;
        if (dynamic_cast<IceBlock*>(b)) ++iceTaps;
        if (dynamic_cast<LightningBlock*>(b)) ++lightningTaps;
        if (dynamic_cast<WindBlock*>(b)) ++windTaps;
        engine.Tap(target);
    }

    void Submit(Object& target) {
        AI* ai = AI::ai.Get();
        int before = ai ? ai->score : 0;
        int selected = SelectedCount(KanaBlocks());
        std::size_t wordsBefore = engine.FindAllWithTag("Word").size();
        engine.Tap(target);
        if (!ai) return;
        if (ai->score != before) {
            long long expected = static_cast<long long>(before) + 4LL * selected * ai->multiplier;
            if (expected > AI::MAX_SCORE) expected = AI::MAX_SCORE;
            if (ai->score != expected)
                Fail("score went from " + std::to_string(before) + " to " + std::to_string(ai->score) +
                     " for " + std::to_string(selected) + " blocks at x" + std::to_string(ai->multiplier));
        }
        if (engine.FindAllWithTag("Word").size() < wordsBefore)
            ++wordsSpelled;
        else
            ++wrongGuesses;
        lastScore = ai->score;
    }

    void Check() {
        AI* ai = AI::ai.Get();
        if (!ai) return;
        std::map<std::string, int> tally;
        std::set<std::pair<int, int>> cells;
        const std::vector<Block*> field = engine.FindComponents<Block>(true);
        for (Block* b : field) {
            if (!b->elemental) ++tally[b->Text()];
            if (b->speed != 0.0f) continue;
            Vec3 p = b->Obj().Position();
            if (std::fabs(p.x - std::round(p.x)) > 1e-4f || std::fabs(p.y - std::round(p.y)) > 1e-4f)
                Fail("a resting block is off the grid at (" + std::to_string(p.x) + ", " +
                     std::to_string(p.y) + ")");
            auto cell =
                std::make_pair(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
            if (!cells.insert(cell).second)
                Fail("two resting blocks share (" + std::to_string(cell.first) + ", " +
                     std::to_string(cell.second) + ")");
        }
        if (tally != ai->kanaInScene) Fail("the kana tally differs from the blocks on the field");
        // A resting word sits on one of the ten slots, and no two share one.
        std::set<float> restingWords;
        for (Word* w : ai->GetWordsInPlay()) {
            if (w->speed != 0.0f) continue;
            float y = w->Obj().Position().y;
            bool onSlot = false;
            for (std::size_t i = 0; i < static_cast<std::size_t>(WordSpawner::BANK_SIZE); ++i)
                onSlot = onSlot || y == WordSpawner::item->wordYSnapPos[i].first;
            if (!onSlot || w->Obj().Position().x != WordSpawner::INITIAL_WORD_POS_X)
                Fail("a bank word rests off its slots at " + std::to_string(y));
            if (!restingWords.insert(y).second) Fail("two bank words rest at " + std::to_string(y));
        }
        std::size_t shown = engine.FindAllWithTag("Word").size();
        if (shown > static_cast<std::size_t>(WordSpawner::BANK_SIZE))
            Fail("the bank shows " + std::to_string(shown) + " words");
        if (ai->score != lastScore) Fail("the score changed without a word");
        if (ai->score > AI::MAX_SCORE) Fail("the score passed its cap");
        CheckSpecials(*ai, field);
        for (const std::string& line : Log::TakeErrors())
            Fail("error line: " + line);
    }

    static bool IsCollapseEffect(const Object& o) {
        static const std::string SUFFIX = "Collapse(Clone)";
        const std::string& name = o.Name();
        return name.size() >= SUFFIX.size() &&
               name.compare(name.size() - SUFFIX.size(), SUFFIX.size(), SUFFIX) == 0;
    }

    // What the special blocks and the pause must never break.
    void CheckSpecials(AI& ai, const std::vector<Block*>& field) {
        const double now = Time::Now();
        const bool paused = Time::TimeScale() == 0.0f && !ai.gameOver;
        std::vector<std::uint64_t> blocks;
        blocks.reserve(field.size());
        for (Block* b : field) {
            std::uint64_t serial = b->Obj().Serial();
            blocks.push_back(serial);
            if (paused && b->touchable) Fail("a block can be tapped while paused");
            if (!b->marked) continue;
            if (b->touchable) Fail("a block a strike or a gust has taken can be tapped");
            double since = markedSince.emplace(serial, now).first->second;
            if (now - since > MAX_MARKED_SECONDS) Fail("a block stayed taken after its strike or gust");
        }
        // Blocks are found in creation order, as they were last frame.
        std::size_t gone = 0;
        for (std::size_t i = 0, j = 0; i < lastBlocks.size(); ++i) {
            while (j < blocks.size() && blocks[j] < lastBlocks[i])
                ++j;
            if (j == blocks.size() || blocks[j] != lastBlocks[i]) ++gone;
        }
        // Each block that leaves the field leaves one collapse effect: none goes twice. Objects
        // are kept in creation order, so the new ones are at the end.
        std::size_t effects = 0;
        const auto& objects = engine.Objects();
        std::uint64_t newest = lastSerial;
        for (auto it = objects.rbegin(); it != objects.rend() && (*it)->Serial() > lastSerial; ++it) {
            effects += IsCollapseEffect(**it) ? 1 : 0;
            newest = std::max(newest, (*it)->Serial());
        }
        if (effects != gone)
            Fail(std::to_string(gone) + " blocks left the field with " + std::to_string(effects) +
                 " collapse effects");
        std::erase_if(markedSince, [&](const auto& entry) {
            return !std::binary_search(blocks.begin(), blocks.end(), entry.first);
        });

        // A freeze holds back every row: no new block, the row clock still.
        BlockAnimations* animations = BlockAnimations::item.Get();
        bool frozen = animations && animations->iceStarted;
        if (frozen && wasFrozen && !ai.gameOver) {
            if (!blocks.empty() && blocks.back() > lastSerial) Fail("a row came during a freeze");
            if (ai.secondsSinceLastSpawn > lastSpawnClock) Fail("the row clock ran during a freeze");
        }
        // Paused: the field is hidden.
        if (paused)
            if (Object* shown = engine.Find("Blocks", true); shown && shown->ActiveSelf())
                Fail("the field shows while paused");
        wasFrozen = frozen;
        lastSpawnClock = ai.secondsSinceLastSpawn;
        lastBlocks = std::move(blocks);
        lastSerial = newest;
    }

    void PlanSwipe(Vec2 from, Vec2 to) {
        long f = frames;
        plan.push_back({Action::Kind::Down, f, {}, from});
        plan.push_back({Action::Kind::Move, f + 1, {}, to});
        plan.push_back({Action::Kind::Up, f + 2, {}, to});
        ++swipes;
    }

    // Taps the blocks in order and the last one again within the double-tap window.
    void PlanWord(const std::vector<Block*>& blocks) {
        long f = frames;
        for (Block* b : blocks) {
            plan.push_back({Action::Kind::Tap, f, Ref<Object>(&b->Obj()), {}});
            f += options.framesBetweenTaps;
        }
        plan.push_back({Action::Kind::Submit, f, Ref<Object>(&blocks.back()->Obj()), {}});
    }

    // Pauses now and resumes a moment later, now and then by way of the dictionary or settings.
    void PlanPause() {
        Object* pause = engine.Find("Pause Button");
        Object* play = engine.Find("Play Button", true);
        if (!pause || !play) return;
        long f = frames;
        plan.push_back({Action::Kind::Tap, f, Ref<Object>(pause), {}});
        f += 5 + static_cast<long>(Pick(60));
        double r = Uniform();
        if (r < 0.5) {
            const char* visit = r < 0.25 ? "Dictionary Button" : "Settings Button";
            // Found when the step runs: the pause overlay is made by the pause.
            plan.push_back({Action::Kind::Tap, f, {}, {}});
            pendingOverlayButton = visit;
            f += 5 + static_cast<long>(Pick(30));
        }
        plan.push_back({Action::Kind::Tap, f, Ref<Object>(play), {}});
        ++pauses;
    }

    void Decide(AI& ai) {
        nextDecision = frames + options.thinkFrames;
        if (engine.Find("Pause Button") && Uniform() < options.pauseChance) {
            PlanPause();
            return;
        }
        // A special block that has landed, now and then.
        std::vector<Block*> specials;
        for (Block* b : engine.FindComponents<Block>())
            if (b->elemental && b->touchable && b->speed == 0.0f) specials.push_back(b);
        if (!specials.empty() && Uniform() < options.specialTapChance) {
            // Sometimes every one of them in quick succession, so their effects overlap.
            bool all = Uniform() < 0.3;
            long f = frames;
            for (std::size_t i = all ? 0 : Pick(specials.size()); i < specials.size(); ++i) {
                plan.push_back({Action::Kind::Special, f, Ref<Object>(&specials[i]->Obj()), {}});
                f += static_cast<long>(Pick(20));
                if (!all) break;
            }
            return;
        }
        // Drags start over empty canvas, so the press itself taps nothing.
        const Vec2 swipeDownFrom{100.0f, 1000.0f}, swipeDownTo{100.0f, 780.0f};
        const Vec2 swipeLeftFrom{400.0f, 1040.0f}, swipeLeftTo{150.0f, 1040.0f};
        std::vector<Block*> blocks;
        for (Block* b : KanaBlocks())
            if (b->touchable && !b->blockSelected && b->Obj().ActiveInHierarchy()) blocks.push_back(b);
        std::vector<Word*> playable;
        for (Word* w : ai.GetWordsInPlay())
            if (w->highlighted) playable.push_back(w);
        BlockPanel* panel = BlockPanel::item.Get();
        bool canSpawn = panel && panel->spawnEnabled;
        double r = Uniform();

        if (canSpawn && (r < options.swipeDownChance || (!ai.challengeMode && playable.empty()))) {
            PlanSwipe(swipeDownFrom, swipeDownTo);
            return;
        }
        if (!blocks.empty() && r < options.swipeDownChance + options.swipeLeftChance) {
            plan.push_back({Action::Kind::Tap, frames, Ref<Object>(&blocks[Pick(blocks.size())]->Obj()), {}});
            PlanSwipe(swipeLeftFrom, swipeLeftTo);
            plan.back().frame += 2;
            return;
        }
        if (blocks.size() >= 2 && (playable.empty() || Uniform() < options.wrongGuessChance)) {
            std::size_t a = Pick(blocks.size()), b = Pick(blocks.size());
            if (a == b) b = (a + 1) % blocks.size();
            PlanWord({blocks[a], blocks[b]});
            return;
        }
        if (playable.empty()) return;
        Word* word = playable[Pick(playable.size())];
        std::vector<Block*> chosen;
        std::set<Block*> used;
        for (const std::string& unit : word->kanaArray) {
            Block* found = nullptr;
            for (Block* b : blocks)
                if (!used.count(b) && b->Text() == unit) {
                    found = b;
                    break;
                }
            if (!found) return;  // highlighting is from the last pass; try again later
            used.insert(found);
            chosen.push_back(found);
        }
        if (!chosen.empty()) PlanWord(chosen);
    }

    Engine& engine;
    BotOptions options;
    std::mt19937_64 rng;
    std::deque<Action> plan;
    long nextDecision = 0;
    int lastScore = 0;
    std::string pendingOverlayButton;
    // What the last frame's check saw.
    std::vector<std::uint64_t> lastBlocks;  // serials, ascending
    std::uint64_t lastSerial = 0;
    std::map<std::uint64_t, double> markedSince;
    bool wasFrozen = false;
    float lastSpawnClock = 0.0f;
};

}  // namespace kf::test
