#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kanafall::server {

// Thrown for any SQLite failure; request handlers turn it into an internal-error answer.
class DbError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One prepared statement. Values only ever reach SQL through Bind, never through the text.
class Statement {
  public:
    Statement(sqlite3* db, std::string_view sql);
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
};

}  // namespace kanafall::server
