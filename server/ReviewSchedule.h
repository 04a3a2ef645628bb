#pragma once

#include <cstdint>
#include <optional>

namespace kanafall::server {

// When each word comes back to a player: the SM-2 spaced-repetition rules (docs/learning.md).
// Days are LocalDay numbers in the player's zone.
class ReviewSchedule {
  public:
    // Every number the rules use, in one place.
    struct Parameters {
        // The ease ("E-Factor") in thousandths: a new word's, and the least it can fall to.
        static constexpr int64_t START_EASE_MILLI = 2500;
        static constexpr int64_t MIN_EASE_MILLI = 1300;
        // The interval after a word is learned (first seen, or missed and so learned again), and
        // after its first repetition; later ones are the last interval times the ease.
        static constexpr int64_t FIRST_INTERVAL_DAYS = 1;
        static constexpr int64_t SECOND_INTERVAL_DAYS = 6;
        // Grades below this restart the repetitions.
        static constexpr int PASSING_GRADE = 3;
        // A word spelled with no wrong try within this long of entering the bank grades 5, slower 4.
        static constexpr int64_t QUICK_SPELL_MS = 10000;
        // Grades of a word that left the bank unspelled, and of one spelled after a wrong try.
        static constexpr int MISSED_GRADE = 1;
        static constexpr int WRONG_TRY_GRADE = 3;
        // A word whose interval has reached this is counted as learned.
        static constexpr int64_t LEARNED_INTERVAL_DAYS = 21;
    };

    struct State {
        int64_t dueDay = 0;
        int64_t intervalDays = 0;
        int64_t easeMilli = Parameters::START_EASE_MILLI;
        // Repetitions passed in a row since the word was last learned.
        int64_t repetitions = 0;
        int64_t lapses = 0;
        int64_t lastSeenDay = 0;
        bool operator==(const State&) const = default;
    };

    // What one game saw of a word.
    struct Outcome {
        int64_t spelled = 0;
        // Times the word left the bank unspelled (or was in the bank when the game ended).
        int64_t missed = 0;
        int64_t wrongTries = 0;
        // From entering the bank to its first spelling; nothing when it was never spelled.
        std::optional<int64_t> spellMs;
    };

    // The 0 to 5 grade of the rules: a miss fails, whatever else the game saw.
    static int Grade(const Outcome& outcome);
    // The ease after a repetition graded `grade`, never below the least.
    static int64_t NextEase(int64_t easeMilli, int grade);
    // The word's state after it was seen on `day` with `outcome`; `before` is nothing for a word
    // the player has never seen. A word spelled before its due day keeps its schedule (only its
    // last day seen moves); a word missed is learned again whenever it is missed.
    static State Next(const std::optional<State>& before, const Outcome& outcome, int64_t day);
};

}  // namespace kanafall::server
