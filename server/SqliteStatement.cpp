/*
 * Runs SQL on one SQLite connection, either with a statement prepared for a single use or with one
 * borrowed from that connection's cache by its exact text. A borrowed statement is marked in use
 * until its destructor resets it and hands it back, so the cache must outlive it. SQLite errors
 * leave as DbError carrying the connection's latest message.
 */
#include "SqliteStatement.h"

namespace kanafall::server {

void SqliteStatementCache::Clear() {
    for (auto& [sql, entry] : entries)
        sqlite3_finalize(entry.stmt);
    entries.clear();
}

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db(db) {
    Check(sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr));
}

SqliteStatement::SqliteStatement(SqliteStatementCache& cache, std::string_view sql) : db(cache.db) {
    // Inserts an empty entry on first sight of this text, otherwise finds the existing one. Map
    // elements keep their address when the table grows, so the pointer kept in `cached` stays
    // good.
    auto [it, added] = cache.entries.try_emplace(std::string(sql));
    SqliteStatementCache::Entry& entry = it->second;
    if (entry.inUse) {
        // The same query twice at once on one connection: the second gets a statement of its own.
        Check(sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr));
        return;
    }
    if (entry.stmt == nullptr) {
        int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                    &entry.stmt, nullptr);
        if (rc != SQLITE_OK) {
            // Without this, a failed prepare would leave an entry with no statement in the map.
            cache.entries.erase(it);
            Check(rc);
        }
    }
    // Set only after the prepare succeeded: a constructor that throws runs no destructor, so
    // nothing would clear the mark.
    entry.inUse = true;
    stmt = entry.stmt;
    cached = &entry;
}

SqliteStatement::~SqliteStatement() {
    if (cached == nullptr) {
        sqlite3_finalize(stmt);
        return;
    }
    sqlite3_reset(stmt);
    // A reset keeps the old bindings; cleared, a parameter the next user leaves unbound reads as
    // NULL.
    sqlite3_clear_bindings(stmt);
    cached->inUse = false;
}

void SqliteStatement::Check(int rc) const {
    if (rc != SQLITE_OK) throw DbError(std::string("sqlite: ") + sqlite3_errmsg(db));
}

void SqliteStatement::Bind(int index, int64_t value) {
    Check(sqlite3_bind_int64(stmt, index, value));
}

void SqliteStatement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer may go right after the
    // call.
    Check(sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void SqliteStatement::BindBlob(int index, const void* data, size_t size) {
    Check(sqlite3_bind_blob64(stmt, index, data, size, SQLITE_TRANSIENT));
}

void SqliteStatement::BindNull(int index) {
    Check(sqlite3_bind_null(stmt, index));
}

bool SqliteStatement::Step() {
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw DbError(std::string("sqlite: ") + sqlite3_errmsg(db));
}

int64_t SqliteStatement::Run() {
    while (Step()) {
    }
    // Ready to run again with new bindings, so a loop can prepare its statement once.
    sqlite3_reset(stmt);
    // The reset leaves this count alone.
    return sqlite3_changes64(db);
}

int64_t SqliteStatement::Int(int column) const {
    return sqlite3_column_int64(stmt, column);
}

std::string SqliteStatement::Text(int column) const {
    const auto* text = sqlite3_column_text(stmt, column);
    if (text == nullptr) return {};
    // The size is asked for after the text, so it counts the UTF-8 bytes just produced; NULL and
    // empty text both come back empty, and IsNull tells them apart.
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
}

std::vector<unsigned char> SqliteStatement::Blob(int column) const {
    const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, column));
    if (data == nullptr) return {};
    return std::vector<unsigned char>(data, data + sqlite3_column_bytes(stmt, column));
}

bool SqliteStatement::IsNull(int column) const {
    return sqlite3_column_type(stmt, column) == SQLITE_NULL;
}

}  // namespace kanafall::server
