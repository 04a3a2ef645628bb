/*
 * Keeps one entry per word id, made on first mention, and uses enteredAt as the sign that a word
 * is in the bank: Shown sets it, while Spelled, Missed and Close clear it.
 */
#include "ingame/WordTally.h"

#include <algorithm>

#include "platform/core/Clock.h"

// The reference holds only until the next call, since adding an entry can move the vector's
// storage.
WordTally::Entry& WordTally::At(std::int32_t id) {
    auto found = std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; });
    if (found != entries.end()) return *found;
    entries.push_back({});
    entries.back().id = id;
    return entries.back();
}

const WordTally::Entry* WordTally::Find(std::int32_t id) const {
    auto found = std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; });
    return found == entries.end() ? nullptr : &*found;
}

void WordTally::Shown(std::int32_t id, std::int64_t nowTicks) {
    Entry& e = At(id);
    ++e.shown;
    e.enteredAt = nowTicks;
}

void WordTally::Spelled(std::int32_t id, std::int64_t nowTicks) {
    Entry& e = At(id);
    ++e.spelled;
    // Only the first spelling is timed. Multiplying before dividing keeps the fraction, so 1.5
    // seconds gives 1500.
    if (!e.spellMs && e.enteredAt) e.spellMs = (nowTicks - *e.enteredAt) * 1000 / kf::Clock::TICKS_PER_SECOND;
    e.enteredAt.reset();
}

void WordTally::Missed(std::int32_t id) {
    Entry& e = At(id);
    ++e.missed;
    e.enteredAt.reset();
}

void WordTally::WrongTry(std::int32_t id) {
    ++At(id).wrongTries;
}

void WordTally::Close() {
    for (Entry& e : entries) {
        // A word spelled earlier and back in the bank at the end takes no miss.
        if (e.enteredAt && e.spelled == 0) ++e.missed;
        e.enteredAt.reset();
    }
}
