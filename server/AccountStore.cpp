/*
 * Keeps accounts, login tokens and login throttling in the database. Addresses go through
 * EmailAddress::Normalise before they are stored or looked up, so a row saved in another form is
 * found only once NormaliseStoredEmails has converted it. IssueToken and ReserveLoginAttempt read
 * and then write inside a transaction and take the player's lock first, so parallel calls for one
 * player run one after another. Callers pass in the time: seconds for accounts and tokens,
 * milliseconds for login failures.
 */
#include "AccountStore.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "EmailAddress.h"
#include "Secrets.h"

namespace kanafall::server {

namespace {

// Makes the other transactions that read and then write this player's rows wait for this one.
// SQLite's BEGIN IMMEDIATE already lets one writer in at a time.
void LockPlayer(Database::Connection& c, int64_t playerId) {
    // Must run inside a transaction and before its first read: PostgreSQL holds a FOR UPDATE row
    // lock until the transaction ends. An id without a row locks nothing.
    if (c.Kind() != Dialect::PostgreSQL) return;
    auto lock = c.Prepare("SELECT 1 FROM players WHERE id = ?1 FOR UPDATE");
    lock.Bind(1, playerId).Run();
}

}  // namespace

std::optional<int64_t> AccountStore::CreatePlayer(std::string_view email, const std::string& passwordHash,
                                                  int64_t now) {
    std::string address = EmailAddress::Normalise(email);
    std::optional<int64_t> id;
    database.InTransaction([&](Database::Connection& c) {
        // Starts empty on each run of the body, so a repeated run that finds the address taken
        // could not return an id from an earlier one.
        id.reset();
        auto insert = c.Prepare(
            "INSERT INTO players(email, password_hash, created_at) VALUES(?1, ?2, ?3) "
            "ON CONFLICT(email) DO NOTHING RETURNING id");
        insert.Bind(1, address).Bind(2, passwordHash).Bind(3, now);
        // ON CONFLICT DO NOTHING returns no row for a taken address, so the id stays empty and no
        // library rows are added.
        if (!insert.Step()) return;
        id = insert.Int(0);
        insert.Reset();
        // Shares the transaction with the insert above, so the player and its starter decks are
        // committed together.
        c.Prepare(
             "INSERT INTO library(player_id, deck_id, added_at) SELECT ?1, id, ?2 FROM decks WHERE starter = "
             "1")
            .Bind(1, *id)
            .Bind(2, now)
            .Run();
    });
    return id;
}

std::optional<AccountStore::Credentials> AccountStore::FindByEmail(std::string_view email) {
    auto connection = database.Acquire();
    auto query = connection.Prepare("SELECT id, password_hash FROM players WHERE email = ?1");
    query.Bind(1, EmailAddress::Normalise(email));
    if (!query.Step()) return std::nullopt;
    return Credentials{query.Int(0), query.Text(1)};
}

std::string AccountStore::IssueToken(int64_t playerId, int64_t now) {
    std::string token = Secrets::NewLoginToken();
    auto hash = Secrets::TokenHash(token);
    database.InTransaction([&](Database::Connection& c) {
        LockPlayer(c, playerId);
        // Issued order, even for logins within one second.
        auto serial = c.Prepare("SELECT coalesce(max(serial), 0) + 1 FROM login_tokens WHERE player_id = ?1");
        // A player's first token gets serial 1. The lock matters here: without it two logins on
        // PostgreSQL could read the same maximum and get equal serials.
        serial.Bind(1, playerId).Step();
        c.Prepare(
             "INSERT INTO login_tokens(token_hash, player_id, created_at, expires_at, serial) "
             "VALUES(?1, ?2, ?3, ?4, ?5)")
            .BindBlob(1, hash.data(), hash.size())
            .Bind(2, playerId)
            .Bind(3, now)
            .Bind(4, now + tokens.lifetimeSeconds)
            .Bind(5, serial.Int(0))
            .Run();
        // Runs after the insert, so the new token counts towards the limit. With a limit of 20 and
        // serials 1 to 21, OFFSET 20 picks serial 1, and that row goes while 2 to 21 stay. With 20
        // rows or fewer the subquery is NULL, the comparison is not true, and only ended tokens
        // are deleted.
        c.Prepare(
             "DELETE FROM login_tokens WHERE player_id = ?1 AND (expires_at <= ?2 OR serial <= "
             "(SELECT serial FROM login_tokens WHERE player_id = ?1 ORDER BY serial DESC LIMIT 1 OFFSET ?3))")
            .Bind(1, playerId)
            .Bind(2, now)
            .Bind(3, tokens.maxLiveTokens)
            .Run();
    });
    return token;
}

std::optional<int64_t> AccountStore::PlayerForToken(std::string_view token, int64_t now) {
    if (token.empty()) return std::nullopt;
    auto hash = Secrets::TokenHash(token);
    auto connection = database.Acquire();
    // Looked up by its hash, so timing says nothing about the token; the stored hash is compared
    // again in constant time all the same.
    auto query = connection.Prepare(
        "SELECT token_hash, player_id, expires_at FROM login_tokens WHERE token_hash = ?1");
    query.BindBlob(1, hash.data(), hash.size());
    if (!query.Step()) return std::nullopt;
    auto stored = query.Blob(0);
    std::string_view a(reinterpret_cast<const char*>(stored.data()), stored.size());
    std::string_view b(reinterpret_cast<const char*>(hash.data()), hash.size());
    if (!Secrets::ConstantTimeEquals(a, b)) return std::nullopt;
    int64_t player = query.Int(1);
    int64_t expires = query.Int(2);
    // A token has ended at the very second of expires_at. Its row can remain until Prune or the
    // player's next IssueToken deletes it.
    if (expires <= now) return std::nullopt;
    // One write a day at most per token, however often it is used; a life of a day or two is
    // extended once half of it has passed, so a token in daily use never ends.
    int64_t every = std::min(tokens.extendEverySeconds, tokens.lifetimeSeconds / 2);
    // With the default policy a token is extended once 89 or fewer of its 90 days remain. With a
    // lifetime of 86400 seconds the step is 43200, so extension begins when twelve hours are left.
    if (expires - now <= tokens.lifetimeSeconds - every) {
        connection.Prepare("UPDATE login_tokens SET expires_at = ?2 WHERE token_hash = ?1")
            .BindBlob(1, hash.data(), hash.size())
            .Bind(2, now + tokens.lifetimeSeconds)
            .Run();
    }
    return player;
}

void AccountStore::Prune(int64_t now) {
    auto connection = database.Acquire();
    // Must come before the delete, which would take a row with expires_at 0 for an ended token.
    // The lifetime counts from created_at, so a token that is old enough still goes in the next
    // statement.
    connection.Prepare("UPDATE login_tokens SET expires_at = created_at + ?1 WHERE expires_at = 0")
        .Bind(1, tokens.lifetimeSeconds)
        .Run();
    connection.Prepare("DELETE FROM login_tokens WHERE expires_at <= ?1").Bind(1, now).Run();
    // Failures are stamped in milliseconds while now is in seconds, hence the factor of 1000. This
    // covers every player and client; ReserveLoginAttempt clears just the pair it is asked about.
    connection.Prepare("DELETE FROM client_login_failures WHERE at_ms <= ?1")
        .Bind(1, now * 1000 - throttle.windowMs)
        .Run();
}

AccountStore::LoginAttempt AccountStore::ReserveLoginAttempt(int64_t playerId, std::string_view client,
                                                             int64_t nowMs) {
    LoginAttempt attempt;
    database.InTransaction([&](Database::Connection& c) {
        attempt = {};
        LockPlayer(c, playerId);
        // Failures that have left the window go first, so the count, the newest and the oldest
        // time below all describe the current window.
        c.Prepare("DELETE FROM client_login_failures WHERE player_id = ?1 AND client = ?2 AND at_ms <= ?3")
            .Bind(1, playerId)
            .Bind(2, client)
            .Bind(3, nowMs - throttle.windowMs)
            .Run();
        auto count = c.Prepare(
            "SELECT count(*), coalesce(max(at_ms), 0) FROM client_login_failures "
            "WHERE player_id = ?1 AND client = ?2");
        count.Bind(1, playerId).Bind(2, client).Step();
        attempt.failures = count.Int(0);
        int64_t last = count.Int(1);
        if (attempt.failures >= throttle.maxFailuresPerWindow) {
            auto oldest = c.Prepare(
                "SELECT min(at_ms) FROM client_login_failures WHERE player_id = ?1 AND client = ?2");
            oldest.Bind(1, playerId).Bind(2, client).Step();
            // The limit lifts when the oldest failure leaves the window. With the default window
            // of 3600000 ms, an oldest failure at 1000000 and nowMs at 4000000, the wait is 600000
            // ms.
            attempt.waitMs = std::max<int64_t>(1, oldest.Int(0) + throttle.windowMs - nowMs);
            return;
        }
        if (attempt.failures >= throttle.freeFailures) {
            // With the defaults, 5 failures give a delay of 1000 ms, 6 give 2000, 9 give 16000,
            // and 10 would give 32000 but are cut to 30000. The cap of 30 doublings keeps the
            // shift within 64 bits before the maximum is applied.
            int64_t doublings = std::min<int64_t>(attempt.failures - throttle.freeFailures, 30);
            int64_t delay = std::min(throttle.maxDelayMs, throttle.firstDelayMs << doublings);
            if (nowMs < last + delay) {
                // The delay runs from the newest recorded failure, and a refused attempt inserts
                // no row, so asking again during the wait does not lengthen it.
                attempt.waitMs = last + delay - nowMs;
                return;
            }
        }
        // This row counts as a failure until it leaves the window or is deleted, so a right
        // password has to be followed by ForgiveLoginAttempts.
        c.Prepare("INSERT INTO client_login_failures(player_id, client, at_ms) VALUES(?1, ?2, ?3)")
            .Bind(1, playerId)
            .Bind(2, client)
            .Bind(3, nowMs)
            .Run();
        attempt.reserved = nowMs;
    });
    return attempt;
}

void AccountStore::ForgiveLoginAttempts(int64_t playerId, std::string_view client) {
    auto connection = database.Acquire();
    connection.Prepare("DELETE FROM client_login_failures WHERE player_id = ?1 AND client = ?2")
        .Bind(1, playerId)
        .Bind(2, client)
        .Run();
}

bool AccountStore::RecordResetRequest(std::string_view email, int64_t now, int64_t everySeconds) {
    auto connection = database.Acquire();
    // The age test is part of the UPDATE itself, so no separate read can go stale before the
    // write. With everySeconds 3600 and now 10000, a mark from 6400 or earlier is replaced and a
    // later one makes this return false.
    return connection
               .Prepare(
                   "UPDATE players SET reset_requested_at = ?2 WHERE email = ?1 AND "
                   "(reset_requested_at IS NULL OR reset_requested_at <= ?3)")
               .Bind(1, EmailAddress::Normalise(email))
               .Bind(2, now)
               .Bind(3, now - everySeconds)
               .Run() > 0;
}

bool AccountStore::SetPassword(std::string_view email, const std::string& passwordHash) {
    std::string address = EmailAddress::Normalise(email);
    bool found = false;
    database.InTransaction([&](Database::Connection& c) {
        // The hash, the tokens and the failures change in one transaction, so the new password is
        // not committed while old logins still work. An unknown address changes no row and ends
        // the body early.
        found = c.Prepare("UPDATE players SET password_hash = ?2, reset_requested_at = NULL WHERE email = ?1")
                    .Bind(1, address)
                    .Bind(2, passwordHash)
                    .Run() > 0;
        if (!found) return;
        c.Prepare("DELETE FROM login_tokens WHERE player_id = (SELECT id FROM players WHERE email = ?1)")
            .Bind(1, address)
            .Run();
        c.Prepare(
             "DELETE FROM client_login_failures WHERE player_id = (SELECT id FROM players WHERE email = ?1)")
            .Bind(1, address)
            .Run();
    });
    return found;
}

void AccountStore::NormaliseStoredEmails() {
    database.InTransaction([&](Database::Connection& c) {
        // Groups the players by the normal form of their address; a group of two or more is a
        // clash.
        std::map<std::string, std::vector<std::pair<int64_t, std::string>>> byAddress;
        auto all = c.Prepare("SELECT id, email FROM players ORDER BY id");
        while (all.Step())
            byAddress[EmailAddress::Normalise(all.Text(1))].emplace_back(all.Int(0), all.Text(1));
        std::string clashes;
        for (const auto& [address, players] : byAddress) {
            if (players.size() < 2) continue;
            clashes += "\n  ";
            for (size_t i = 0; i < players.size(); ++i)
                clashes += (i ? ", " : "") +
                           ("player " + std::to_string(players[i].first) + " <" + players[i].second + ">");
        }
        // Checked before the first update, and all clashes are gathered first, so one message
        // names every account concerned.
        if (!clashes.empty()) {
            throw std::runtime_error(
                "these accounts have addresses that read the same and would become one:" + clashes +
                "\nkeep one of each: change or remove the others in the database, then start again");
        }
        auto update = c.Prepare("UPDATE players SET email = ?2 WHERE id = ?1");
        for (const auto& [address, players] : byAddress) {
            // Past the clash check each group holds exactly one player, so index 0 is enough. Rows
            // already in normal form are not written.
            if (players[0].second != address) update.Bind(1, players[0].first).Bind(2, address).Run();
        }
    });
}

std::vector<AccountStore::PlayerSummary> AccountStore::ListPlayers() {
    auto connection = database.Acquire();
    auto query = connection.Prepare(
        "SELECT p.id, p.email, p.created_at, p.reset_requested_at, "
        "(SELECT count(*) FROM library l WHERE l.player_id = p.id) FROM players p ORDER BY p.id");
    std::vector<PlayerSummary> players;
    while (query.Step()) {
        PlayerSummary player{query.Int(0), query.Text(1), query.Int(2), std::nullopt, query.Int(4)};
        // A missing mark is told apart from a time by IsNull, so the summary leaves the field
        // empty instead of showing a number.
        if (!query.IsNull(3)) player.reset_requested_at = query.Int(3);
        players.push_back(std::move(player));
    }
    return players;
}

}  // namespace kanafall::server
