/*
 * Keeps players' spaced-repetition state in the database. A game report runs through one
 * transaction that claims the report id, then reads each word's row, passes it to
 * ReviewSchedule::Next and writes the result back, which leaves the scheduling rules out of the
 * SQL. The other two methods only read, each on a connection of its own. The caller supplies the
 * day in each method, so no clock is read here.
 */
#include "ReviewStore.h"

namespace kanafall::server {

namespace {

// Columns are read by position, so the SELECT in Record must list them in exactly this order.
ReviewSchedule::State ReadState(const Statement& row, int first) {
    ReviewSchedule::State s;
    s.dueDay = row.Int(first);
    s.intervalDays = row.Int(first + 1);
    s.easeMilli = row.Int(first + 2);
    s.repetitions = row.Int(first + 3);
    s.lapses = row.Int(first + 4);
    s.lastSeenDay = row.Int(first + 5);
    return s;
}

}  // namespace

std::vector<ReviewStore::WordState> ReviewStore::Record(int64_t playerId, const std::string& reportId,
                                                        int64_t day, const std::vector<WordOutcome>& words) {
    std::vector<WordState> states;
    database.InTransaction([&](Database::Connection& c) {
        // The list lives outside the transaction body, so it is emptied first: should the body run
        // again, words are not answered twice.
        states.clear();
        // On day 100 this drops ids received before day 70 and keeps those of day 70 itself. A
        // report whose id is gone would count as new if sent again.
        c.Prepare("DELETE FROM review_reports WHERE player_id = ?1 AND received_day < ?2")
            .Bind(1, playerId)
            .Bind(2, day - KEEP_REPORT_IDS_DAYS)
            .Run();
        // The insert both tests and claims the id: one changed row means a new report, none means
        // a repeat. Sharing the transaction with the state writes keeps the id and its effects
        // together.
        const bool fresh = c.Prepare(
                                "INSERT INTO review_reports(player_id, report_id, received_day) "
                                "VALUES(?1, ?2, ?3) ON CONFLICT DO NOTHING")
                               .Bind(1, playerId)
                               .Bind(2, reportId)
                               .Bind(3, day)
                               .Run() == 1;
        auto exists = c.Prepare("SELECT 1 FROM words WHERE id = ?1");
        auto read = c.Prepare(
            "SELECT due_day, interval_days, ease_milli, repetitions, lapses, last_seen_day FROM "
            "review_states "
            "WHERE player_id = ?1 AND word_id = ?2");
        auto write = c.Prepare(
            "INSERT INTO review_states(player_id, word_id, due_day, interval_days, ease_milli, repetitions, "
            "lapses, last_seen_day) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
            "ON CONFLICT(player_id, word_id) DO UPDATE SET due_day = excluded.due_day, "
            "interval_days = excluded.interval_days, ease_milli = excluded.ease_milli, "
            "repetitions = excluded.repetitions, lapses = excluded.lapses, last_seen_day = "
            "excluded.last_seen_day");
        // A word listed twice in a new report moves twice: the second pass reads the row the first
        // one wrote, and both states are answered.
        for (const auto& word : words) {
            exists.Bind(1, word.wordId);
            const bool known = exists.Step();
            // The statement is reused for the next word, so it is reset before it is bound again.
            exists.Reset();
            if (!known) continue;
            read.Bind(1, playerId).Bind(2, word.wordId);
            std::optional<ReviewSchedule::State> before;
            if (read.Step()) before = ReadState(read, 0);
            read.Reset();
            // A repeated report answers the stored states without moving them; a word with no
            // stored state is left out.
            if (!fresh) {
                if (before) states.push_back({word.wordId, *before});
                continue;
            }
            auto next = ReviewSchedule::Next(before, word.outcome, day);
            write.Bind(1, playerId)
                .Bind(2, word.wordId)
                .Bind(3, next.dueDay)
                .Bind(4, next.intervalDays)
                .Bind(5, next.easeMilli)
                .Bind(6, next.repetitions)
                .Bind(7, next.lapses)
                .Bind(8, next.lastSeenDay)
                .Run();
            states.push_back({word.wordId, next});
        }
    });
    return states;
}

std::vector<CatalogueStore::Word> ReviewStore::Due(int64_t playerId, int64_t today, int64_t limit) {
    auto connection = database.Acquire();
    // Words due on the same day come least recently seen first, and the id settles what is still
    // tied, so the limit cuts at a fixed place.
    auto query = connection.Prepare(
        "SELECT w.id, w.meaning, w.kana, w.kanji FROM review_states r JOIN words w ON w.id = r.word_id "
        "WHERE r.player_id = ?1 AND r.due_day <= ?2 ORDER BY r.due_day, r.last_seen_day, w.id LIMIT ?3");
    query.Bind(1, playerId).Bind(2, today).Bind(3, limit);
    std::vector<CatalogueStore::Word> words;
    while (query.Step())
        words.push_back({query.Int(0), query.Text(1), query.Text(2), query.Text(3)});
    return words;
}

std::pair<ReviewStore::Counts, std::vector<ReviewStore::DeckCounts>> ReviewStore::Totals(int64_t playerId,
                                                                                         int64_t today) {
    auto connection = database.Acquire();
    // Learned and due are counted apart: a word with a 38-day interval whose due day has come is
    // in both. Grouping yields no row for a deck without seen words, so the sums are not null.
    auto query = connection.Prepare(
        "SELECT s.deck_id, COUNT(*), "
        "SUM(CASE WHEN r.interval_days >= ?3 THEN 1 ELSE 0 END), "
        "SUM(CASE WHEN r.due_day <= ?2 THEN 1 ELSE 0 END) "
        "FROM review_states r JOIN words w ON w.id = r.word_id JOIN word_groups g ON g.id = w.group_id "
        "JOIN subdecks s ON s.id = g.subdeck_id WHERE r.player_id = ?1 GROUP BY s.deck_id ORDER BY "
        "s.deck_id");
    query.Bind(1, playerId).Bind(2, today).Bind(3, ReviewSchedule::Parameters::LEARNED_INTERVAL_DAYS);
    // The overall counts are added up from the deck rows; a player with no words gets zeros and an
    // empty list.
    std::pair<Counts, std::vector<DeckCounts>> totals;
    while (query.Step()) {
        Counts deck{query.Int(1), query.Int(2), query.Int(3)};
        totals.first.seen += deck.seen;
        totals.first.learned += deck.learned;
        totals.first.due += deck.due;
        totals.second.push_back({query.Int(0), deck});
    }
    return totals;
}

}  // namespace kanafall::server
