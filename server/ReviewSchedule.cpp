#include "ReviewSchedule.h"

#include <algorithm>

namespace kanafall::server {

using P = ReviewSchedule::Parameters;

int ReviewSchedule::Grade(const Outcome& outcome) {
    if (outcome.missed > 0 || outcome.spelled == 0) return P::MISSED_GRADE;
    if (outcome.wrongTries > 0) return P::WRONG_TRY_GRADE;
    return outcome.spellMs && *outcome.spellMs <= P::QUICK_SPELL_MS ? 5 : 4;
}

int64_t ReviewSchedule::NextEase(int64_t easeMilli, int grade) {
    // EF' = EF + (0.1 - (5 - q) * (0.08 + (5 - q) * 0.02)), in thousandths: exact in integers.
    const int64_t miss = 5 - grade;
    return std::max(P::MIN_EASE_MILLI, easeMilli + 100 - miss * (80 + miss * 20));
}

ReviewSchedule::State ReviewSchedule::Next(const std::optional<State>& before, const Outcome& outcome,
                                           int64_t day) {
    const int grade = Grade(outcome);
    const bool passed = grade >= P::PASSING_GRADE;
    State next = before.value_or(State{});
    // A report sent late may carry a day older than the last one seen.
    next.lastSeenDay = before ? std::max(before->lastSeenDay, day) : day;
    const auto learn = [&next, day] {
        next.repetitions = 0;
        next.intervalDays = P::FIRST_INTERVAL_DAYS;
        next.dueDay = day + P::FIRST_INTERVAL_DAYS;
    };
    if (!before) {
        // The first sight is when the word is learned: its repetitions start a day later.
        learn();
        return next;
    }
    if (passed && day < before->dueDay) return next;
    next.easeMilli = NextEase(before->easeMilli, grade);
    if (!passed) {
        ++next.lapses;
        learn();
        return next;
    }
    ++next.repetitions;
    if (next.repetitions == 1) {
        next.intervalDays = P::SECOND_INTERVAL_DAYS;
    } else {
        // Rounded to the nearest day, halves up: 6 × 2.5 = 15, 15 × 2.5 = 38.
        next.intervalDays = (before->intervalDays * next.easeMilli + 500) / 1000;
    }
    next.dueDay = day + next.intervalDays;
    return next;
}

}  // namespace kanafall::server
