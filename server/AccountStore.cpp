#include "AccountStore.h"

#include "Secrets.h"
#include "Statement.h"

namespace kanafall::server {

std::optional<int64_t> AccountStore::CreatePlayer(std::string_view email, const std::string& passwordHash,
                                                  int64_t now) {
    std::optional<int64_t> id;
    database.InTransaction([&](sqlite3* db) {
        Statement taken(db, "SELECT 1 FROM players WHERE email = ?1");
        taken.Bind(1, email);
        if (taken.Step()) return;
        Statement insert(db, "INSERT INTO players(email, password_hash, created_at) VALUES(?1, ?2, ?3)");
        insert.Bind(1, email).Bind(2, passwordHash).Bind(3, now).Run();
        id = sqlite3_last_insert_rowid(db);
        Statement starters(db,
                           "INSERT INTO library(player_id, deck_id, added_at) "
                           "SELECT ?1, id, ?2 FROM decks WHERE starter = 1");
        starters.Bind(1, *id).Bind(2, now).Run();
    });
    return id;
}

std::optional<AccountStore::Credentials> AccountStore::FindByEmail(std::string_view email) {
    auto connection = database.Acquire();
    Statement query(connection.Get(), "SELECT id, password_hash FROM players WHERE email = ?1");
    query.Bind(1, email);
    if (!query.Step()) return std::nullopt;
    return Credentials{query.Int(0), query.Text(1)};
}

std::string AccountStore::IssueToken(int64_t playerId, int64_t now) {
    std::string token = Secrets::NewLoginToken();
    auto hash = Secrets::TokenHash(token);
    auto connection = database.Acquire();
    Statement insert(connection.Get(),
                     "INSERT INTO login_tokens(token_hash, player_id, created_at) VALUES(?1, ?2, ?3)");
    insert.BindBlob(1, hash.data(), hash.size()).Bind(2, playerId).Bind(3, now).Run();
    return token;
}

std::optional<int64_t> AccountStore::PlayerForToken(std::string_view token) {
    if (token.empty()) return std::nullopt;
    auto hash = Secrets::TokenHash(token);
    auto connection = database.Acquire();
    // Looked up by its hash, so timing says nothing about the token; the stored hash is compared
    // again in constant time all the same.
    Statement query(connection.Get(), "SELECT token_hash, player_id FROM login_tokens WHERE token_hash = ?1");
    query.BindBlob(1, hash.data(), hash.size());
    if (!query.Step()) return std::nullopt;
    auto stored = query.Blob(0);
    std::string_view a(reinterpret_cast<const char*>(stored.data()), stored.size());
    std::string_view b(reinterpret_cast<const char*>(hash.data()), hash.size());
    if (!Secrets::ConstantTimeEquals(a, b)) return std::nullopt;
    return query.Int(1);
}

std::optional<int64_t> AccountStore::ReserveLoginAttempt(int64_t playerId, int64_t now, int64_t windowStart,
                                                         int64_t limit) {
    std::optional<int64_t> attempt;
    database.InTransaction([&](sqlite3* db) {
        Statement forget(db, "DELETE FROM login_failures WHERE player_id = ?1 AND at <= ?2");
        forget.Bind(1, playerId).Bind(2, windowStart).Run();
        Statement count(db, "SELECT count(*) FROM login_failures WHERE player_id = ?1");
        count.Bind(1, playerId);
        count.Step();
        if (count.Int(0) >= limit) return;
        Statement insert(db, "INSERT INTO login_failures(player_id, at) VALUES(?1, ?2)");
        insert.Bind(1, playerId).Bind(2, now).Run();
        attempt = sqlite3_last_insert_rowid(db);
    });
    return attempt;
}

void AccountStore::ForgiveLoginAttempt(int64_t attemptId) {
    auto connection = database.Acquire();
    Statement(connection.Get(), "DELETE FROM login_failures WHERE rowid = ?1").Bind(1, attemptId).Run();
}

bool AccountStore::RecordResetRequest(std::string_view email, int64_t now) {
    auto connection = database.Acquire();
    Statement update(connection.Get(), "UPDATE players SET reset_requested_at = ?2 WHERE email = ?1");
    update.Bind(1, email).Bind(2, now).Run();
    return sqlite3_changes(connection.Get()) > 0;
}

bool AccountStore::SetPassword(std::string_view email, const std::string& passwordHash) {
    bool found = false;
    database.InTransaction([&](sqlite3* db) {
        Statement update(db,
                         "UPDATE players SET password_hash = ?2, reset_requested_at = NULL WHERE email = ?1");
        update.Bind(1, email).Bind(2, passwordHash).Run();
        found = sqlite3_changes(db) > 0;
        if (!found) return;
        Statement logout(
            db, "DELETE FROM login_tokens WHERE player_id = (SELECT id FROM players WHERE email = ?1)");
        logout.Bind(1, email).Run();
        Statement unlock(
            db, "DELETE FROM login_failures WHERE player_id = (SELECT id FROM players WHERE email = ?1)");
        unlock.Bind(1, email).Run();
    });
    return found;
}

std::vector<AccountStore::PlayerSummary> AccountStore::ListPlayers() {
    auto connection = database.Acquire();
    Statement query(connection.Get(),
                    "SELECT p.id, p.email, p.created_at, p.reset_requested_at, "
                    "(SELECT count(*) FROM library l WHERE l.player_id = p.id) FROM players p ORDER BY p.id");
    std::vector<PlayerSummary> players;
    while (query.Step()) {
        PlayerSummary player{query.Int(0), query.Text(1), query.Int(2), std::nullopt, query.Int(4)};
        if (!query.IsNull(3)) player.reset_requested_at = query.Int(3);
        players.push_back(std::move(player));
    }
    return players;
}

}  // namespace kanafall::server
