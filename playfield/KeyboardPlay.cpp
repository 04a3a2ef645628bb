/*
 * Turns key presses into block selections that share one guess with taps. Update feeds typed text
 * to the romaji reader and hands each finished kana to Take, which looks for a block and selects
 * it through BlockAnimations; taking a block back goes through BlockController. lastUnits and
 * lastBlock remember the previous unit between calls, so that a small kana can be joined to it.
 */
#include "playfield/KeyboardPlay.h"

#include <cmath>

#include "ingame/WordSpawner.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Object.h"
#include "platform/core/Utf8.h"
#include "platform/core/Value.h"
#include "playfield/AI.h"
#include "playfield/Block.h"
#include "playfield/BlockAnimations.h"
#include "playfield/BlockController.h"

bool KeyboardPlay::Playing() const {
    AI* game = AI::ai.Get();
    // A time scale of zero counts as paused.
    return game && !game->gameOver && kf::Time::TimeScale() > 0.0f;
}

void KeyboardPlay::Update() {
    const auto& keys = kf::Input::KeysThisFrame();
    if (keys.empty()) return;
    if (!Playing()) {
        // Letters half typed before a pause must not join with those typed after it.
        reader.Clear();
        return;
    }
    for (const auto& k : keys) {
        if (!k.text.empty()) {
            for (const auto& kana : reader.Feed(k.text))
                Take(kana);
        } else if (k.key == kf::Key::Enter) {
            // What the reader still holds is taken before the check, so that it counts towards the
            // submitted guess.
            for (const auto& kana : reader.Flush())
                Take(kana);
            Submit();
        } else if (k.key == kf::Key::Backspace) {
            EraseBack();
        } else {
            reader.Clear();
        }
    }
}

Block* KeyboardPlay::FindBlock(const std::string& unit) {
    Block* best = nullptr;
    kf::Vec3 bestAt;
    for (kf::Object* o : kf::Engine::Current().FindAllWithTag("Block")) {
        Block* b = o->GetComponent<Block>();
        if (!b || b->blockSelected || !b->touchable || b->elemental || b->Text() != unit) continue;
        kf::Vec3 p = o->Position();
        // Rows compare by the whole part of y, so blocks at 2.0 and 2.4 are in the same row and
        // the one with the smaller x wins.
        if (!best || std::trunc(p.y) < std::trunc(bestAt.y) ||
            (std::trunc(p.y) == std::trunc(bestAt.y) && p.x < bestAt.x)) {
            best = b;
            bestAt = p;
        }
    }
    return best;
}

void KeyboardPlay::Select(Block& b) {
    BlockAnimations* animations = BlockAnimations::item.Get();
    if (!animations) return;
    animations->SelectBlock(b);
    selected.emplace_back(&b);
}

void KeyboardPlay::Deselect(Block& b) {
    if (!b.blockSelected) return;
    b.blockSelected = false;
    b.SetTint({1.0f, 1.0f, 1.0f, 1.0f});
    // The guess gives up this unit only if it stands last, so callers make sure of that before
    // they deselect.
    if (BlockController* entry = BlockController::item.Get()) entry->DropFromGuess(b.Text());
}

void KeyboardPlay::Take(const kf::RomajiReader::Kana& kana) {
    std::vector<std::string> hiragana = AI::KanaToArray(kana.hiragana);
    std::vector<std::string> katakana = AI::KanaToArray(kana.katakana);
    for (std::size_t i = 0; i < hiragana.size(); ++i) {
        // Hiragana is tried first. Katakana is added only where it differs, so a sign that is the
        // same in both scripts is not searched for twice.
        std::vector<std::string> spellings{hiragana[i]};
        if (i < katakana.size() && katakana[i] != hiragana[i]) spellings.push_back(katakana[i]);
        // A joining kana (っ, ゃ, ー) belongs to the unit typed before it: き then っ is the
        // block きっ, and the き just selected (if any) gives way to it.
        if (AI::IsSmallKana(kf::Utf8::Characters(spellings[0]).front()) && !lastUnits.empty()) {
            Block* joined = nullptr;
            std::vector<std::string> longer;
            // With き, キ remembered and っ, ッ typed, the tries run きっ, きッ, キっ, キッ, and the first one
            // a block carries is taken.
            for (const std::string& before : lastUnits)
                for (const std::string& s : spellings)
                    if (!joined) {
                        joined = FindBlock(before + s);
                        longer = {before + s};
                    }
            if (joined) {
                Block* last = lastBlock.Get();
                if (last && last->blockSelected && !WordSpawner::currentGuess.empty() &&
                    WordSpawner::currentGuess.back() == last->Text()) {
                    // This comes before the joined block is selected, while the old unit is still
                    // at the end of the guess; DropFromGuess would not remove it from further up.
                    Deselect(*last);
                    if (!selected.empty() && selected.back().Get() == last) selected.pop_back();
                }
                Select(*joined);
                // The joined unit is now the one to extend: きゃ followed by っ looks for きゃっ.
                lastUnits = longer;
                lastBlock = joined;
                continue;
            }
        }
        // Without a joined block, a small kana is looked up by itself like any other unit.
        Block* found = nullptr;
        for (const std::string& s : spellings)
            if (!found) found = FindBlock(s);
        if (found) Select(*found);
        // What was typed is remembered in both scripts, matched or not: a joining kana may still
        // make it a block that does match (こ taken, then ー makes it コー).
        lastUnits = spellings;
        // Null when nothing matched; a later joining kana then has no block to deselect.
        lastBlock = found;
    }
}

void KeyboardPlay::Submit() {
    // The guess is checked as a quick second tap on any selected block checks it.
    BlockAnimations* animations = BlockAnimations::item.Get();
    if (!animations) return;
    std::vector<Block*> chosen = animations->GetSelectedBlocks();
    // Typing starts afresh whatever the check finds, so a small kana typed after Enter cannot join
    // a unit from before it. With this list empty, Backspace falls back on searching the field.
    selected.clear();
    lastUnits.clear();
    lastBlock.Reset();
    if (!chosen.empty()) chosen.front()->HandleDoubleClick();
}

void KeyboardPlay::EraseBack() {
    // A pending letter goes first and leaves the blocks alone.
    if (reader.EraseBack()) return;
    lastUnits.clear();
    lastBlock.Reset();
    const auto& guess = WordSpawner::currentGuess;
    if (guess.empty()) return;
    // The last unit of the guess may have come from a tap: drop the newest selected block
    // that carries it.
    while (!selected.empty() && (!selected.back() || !selected.back()->blockSelected))
        selected.pop_back();
    // The newest block must also carry the last unit of the guess; otherwise it would lose its
    // selection while its unit stayed in the guess.
    Block* last =
        !selected.empty() && selected.back()->Text() == guess.back() ? selected.back().Get() : nullptr;
    if (!last) {
        // The scan runs to the end, so the last match wins. If that block is also listed further
        // down in selected, the loop above discards it once it reaches the back.
        for (kf::Object* o : kf::Engine::Current().FindAllWithTag("Block", true))
            if (Block* b = o->GetComponent<Block>(); b && b->blockSelected && b->Text() == guess.back())
                last = b;
    } else {
        selected.pop_back();
    }
    if (last) Deselect(*last);
}

void KeyboardPlay::Describe(kf::JsonWriter& out) const {
    out.Set("pending", reader.Pending());
}
