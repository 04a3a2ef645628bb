#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <unordered_map>

#include "Statement.h"

namespace kanafall::server {

// The statements one SQLite connection has prepared, kept for the connection's life: preparing
// the same query on every request costs more than running it.
class SqliteStatementCache {
  public:
    explicit SqliteStatementCache(sqlite3* db) : db(db) {}
    ~SqliteStatementCache() { Clear(); }
    SqliteStatementCache(const SqliteStatementCache&) = delete;
    SqliteStatementCache& operator=(const SqliteStatementCache&) = delete;
    // Finalizes every statement; none may be in use.
    void Clear();

  private:
    friend class SqliteStatement;
    struct Entry {
        sqlite3_stmt* stmt = nullptr;
        bool inUse = false;
    };
    sqlite3* db;
    std::unordered_map<std::string, Entry> entries;
};

class SqliteStatement : public StatementBackend {
  public:
    // Prepared for this one use.
    SqliteStatement(sqlite3* db, std::string_view sql);
    // Taken from the connection's cache, and handed back reset when it goes out of scope.
    SqliteStatement(SqliteStatementCache& cache, std::string_view sql);
    ~SqliteStatement() override;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void Bind(int index, int64_t value) override;
    void Bind(int index, std::string_view text) override;
    void BindBlob(int index, const void* data, size_t size) override;
    void BindNull(int index) override;
    bool Step() override;
    int64_t Run() override;
    void Reset() override { sqlite3_reset(stmt); }
    int64_t Int(int column) const override;
    std::string Text(int column) const override;
    std::vector<unsigned char> Blob(int column) const override;
    bool IsNull(int column) const override;

  private:
    void Check(int rc) const;

    sqlite3* db;
    sqlite3_stmt* stmt = nullptr;
    SqliteStatementCache::Entry* cached = nullptr;
};

}  // namespace kanafall::server
