#include "playfield/KeyboardPlay.h"

#include <algorithm>
#include <cmath>

#include "ingame/Word.h"
#include "ingame/WordSpawner.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Object.h"
#include "platform/core/RomajiReader.h"
#include "platform/core/Utf8.h"
#include "platform/core/Value.h"
#include "playfield/AI.h"
#include "playfield/Block.h"
#include "playfield/BlockAnimations.h"
#include "playfield/BlockController.h"

kf::CurrentInstance<KeyboardPlay> KeyboardPlay::item;

void KeyboardPlay::Created() {
    item = this;
}

bool KeyboardPlay::Playing() const {
    AI* game = AI::ai.Get();
    // A time scale of zero counts as paused.
    return game && !game->gameOver && kf::Time::TimeScale() > 0.0f;
}

void KeyboardPlay::Update() {
    if (!Playing()) {
        // What was half typed does not wait through a pause.
        if (!typed.empty()) DropTyped();
        return;
    }
    for (const auto& k : kf::Input::KeysThisFrame()) {
        if (!k.text.empty())
            Type(k.text);
        else if (k.key == kf::Key::Enter)
            Submit();
        else if (k.key == kf::Key::Backspace)
            EraseBack();
        else if (k.key == kf::Key::Escape)
            DropTyped();
    }
}

void KeyboardPlay::Type(const std::string& text) {
    if (!typed.empty() && !GuessIsOurs()) DropTyped();
    if (typed.empty()) {
        before = WordSpawner::currentGuess;
        selected.clear();
    }
    for (const std::string& c : kf::Utf8::Characters(text))
        if (c != " " && c != "\t" && c != "\u3000") typed += c;
    Reread();
}

bool KeyboardPlay::GuessIsOurs() const {
    const auto& guess = WordSpawner::currentGuess;
    if (guess.size() != before.size() + selected.size()) return false;
    if (!std::equal(before.begin(), before.end(), guess.begin())) return false;
    for (std::size_t k = 0; k < selected.size(); ++k) {
        Block* b = selected[k].Get();
        if (!b || !b->blockSelected || b->Text() != guess[before.size() + k]) return false;
    }
    return true;
}

void KeyboardPlay::Reread() {
    // The words of the bank that go on from the guess as it was when typing began.
    std::vector<std::vector<std::string>> words;
    if (AI* game = AI::ai.Get())
        for (Word* w : game->GetWordsInPlay()) {
            const std::vector<std::string>& units = w->kanaArray;
            if (units.size() < before.size() || !std::equal(before.begin(), before.end(), units.begin()))
                continue;
            words.emplace_back(units.begin() + static_cast<std::ptrdiff_t>(before.size()), units.end());
        }
    // The blocks free to take: this keyboard's own first (so a unit typed again keeps its
    // block), then the others lowest row first, then the leftmost lane.
    std::vector<Block*> field;
    for (const auto& ref : selected)
        if (Block* b = ref.Get(); b && b->blockSelected) field.push_back(b);
    std::vector<Block*> others;
    for (kf::Object* o : kf::Engine::Current().FindAllWithTag("Block")) {
        Block* b = o->GetComponent<Block>();
        if (b && !b->blockSelected && b->touchable && !b->elemental) others.push_back(b);
    }
    std::stable_sort(others.begin(), others.end(), [](Block* a, Block* b) {
        kf::Vec3 p = a->Obj().Position();
        kf::Vec3 q = b->Obj().Position();
        if (std::trunc(p.y) != std::trunc(q.y)) return std::trunc(p.y) < std::trunc(q.y);
        return p.x < q.x;
    });
    field.insert(field.end(), others.begin(), others.end());
    std::vector<std::string> units;
    for (Block* b : field)
        units.push_back(b->Text());

    kf::RomajiReader::Reading reading = kf::RomajiReader::Read(words, units, typed);
    matches = reading.word != kf::RomajiReader::NONE;
    pending = reading.pending;
    std::vector<Block*> wanted;
    for (std::size_t i : reading.blocks)
        wanted.push_back(field[i]);

    // Blocks already right stay selected; the rest give way, newest first, to the ones wanted.
    std::size_t keep = 0;
    while (keep < selected.size() && keep < wanted.size() && selected[keep].Get() == wanted[keep])
        ++keep;
    for (std::size_t k = selected.size(); k-- > keep;)
        if (Block* b = selected[k].Get()) Deselect(*b);
    selected.erase(selected.begin() + static_cast<std::ptrdiff_t>(keep), selected.end());
    for (std::size_t k = keep; k < wanted.size(); ++k)
        Select(*wanted[k]);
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

void KeyboardPlay::DropTyped() {
    typed.clear();
    pending.clear();
    matches = true;
    before.clear();
    selected.clear();
}

void KeyboardPlay::Submit() {
    bool spellsNothing = !typed.empty() && !matches;
    DropTyped();
    // The guess is checked as a quick second tap on any selected block checks it.
    BlockAnimations* animations = BlockAnimations::item.Get();
    if (!animations) return;
    std::vector<Block*> chosen = animations->GetSelectedBlocks();
    if (!chosen.empty()) {
        chosen.front()->HandleDoubleClick();
    } else if (spellsNothing) {
        // Text that spells no word is a wrong entry, told as a wrong double tap tells it.
        for (kf::Object* o : kf::Engine::Current().FindAllWithTag("Block"))
            if (Block* b = o->GetComponent<Block>(); b && !b->elemental) {
                b->HandleWrongEntry();
                break;
            }
    }
}

void KeyboardPlay::EraseBack() {
    if (!typed.empty() && GuessIsOurs()) {
        std::vector<std::string> chars = kf::Utf8::Characters(typed);
        chars.pop_back();
        typed.clear();
        for (const std::string& c : chars)
            typed += c;
        Reread();
        return;
    }
    DropTyped();
    const auto& guess = WordSpawner::currentGuess;
    if (guess.empty()) return;
    // The last unit of the guess may have come from a tap: drop the newest selected block that
    // carries it.
    Block* last = nullptr;
    for (kf::Object* o : kf::Engine::Current().FindAllWithTag("Block", true))
        if (Block* b = o->GetComponent<Block>(); b && b->blockSelected && b->Text() == guess.back()) last = b;
    if (last) Deselect(*last);
}

void KeyboardPlay::Describe(kf::JsonWriter& out) const {
    out.Set("typed", typed);
    out.Set("pending", pending);
    out.Set("spellsAWord", SpellsAWord());
}
