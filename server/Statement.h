#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kanafall::server {

// Thrown for any SQLite failure; request handlers turn it into an internal-error answer.
class DbError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The statements one connection has prepared, kept for the connection's life: preparing the same
// query on every request costs more than running it.
class StatementCache {
  public:
    explicit StatementCache(sqlite3* db) : db(db) {}
    ~StatementCache() { Clear(); }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    // Finalizes every statement; none may be in use.
    void Clear();

  private:
    friend class Statement;
    struct Entry {
        sqlite3_stmt* stmt = nullptr;
        bool inUse = false;
    };
    sqlite3* db;
    std::unordered_map<std::string, Entry> entries;
};

// One prepared statement. Values only ever reach SQL through Bind, never through the text.
class Statement {
  public:
    // Prepared for this one use.
    Statement(sqlite3* db, std::string_view sql);
    // Taken from the connection's cache, and handed back reset when it goes out of scope.
    Statement(StatementCache& cache, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, int64_t value);
    Statement& Bind(int index, std::string_view text);
    Statement& BindBlob(int index, const void* data, size_t size);
    Statement& BindNull(int index);

    // Advances to the next row; false once the statement is done.
    bool Step();
    // Runs a statement that returns no rows; it can then be bound and run again.
    void Run();

    int64_t Int(int column) const;
    std::string Text(int column) const;
    std::vector<unsigned char> Blob(int column) const;
    bool IsNull(int column) const;

  private:
    void Check(int rc) const;

    sqlite3* db;
    sqlite3_stmt* stmt = nullptr;
    StatementCache::Entry* cached = nullptr;
};

}  // namespace kanafall::server
