#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "CatalogueStore.h"
#include "Database.h"
#include "ReviewSchedule.h"

namespace kanafall::server {

// Each player's review state of every word they have seen, and the reports of games that moved it.
class ReviewStore {
  public:
    explicit ReviewStore(Database& database) : database(database) {}

    struct WordOutcome {
        int64_t wordId = 0;
        ReviewSchedule::Outcome outcome;
    };
    struct WordState {
        int64_t wordId = 0;
        ReviewSchedule::State state;
    };

    // Applies one game's report, seen on `day`, once: a report whose id was applied already
    // changes nothing. Words the catalogue does not have are passed over. Answers the state of
    // every word reported that is known, in the order reported.
    std::vector<WordState> Record(int64_t playerId, const std::string& reportId, int64_t day,
                                  const std::vector<WordOutcome>& words);
    // The words due on `today` or before, the longest due first, at most `limit`.
    std::vector<CatalogueStore::Word> Due(int64_t playerId, int64_t today, int64_t limit);

    struct Counts {
        int64_t seen = 0;
        int64_t learned = 0;
        int64_t due = 0;
    };
    struct DeckCounts {
        int64_t deckId = 0;
        Counts counts;
    };
    // The player's totals on `today`, and the same per deck (only decks with a word seen, by id).
    std::pair<Counts, std::vector<DeckCounts>> Totals(int64_t playerId, int64_t today);

    // Report ids are kept this long, past the oldest day a report may carry.
    static constexpr int64_t KEEP_REPORT_IDS_DAYS = 30;

  private:
    Database& database;
};

}  // namespace kanafall::server
