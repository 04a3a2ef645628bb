#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "Statement.h"

namespace kanafall::server {

// The server's SQLite file. Each thread that serves requests borrows a connection from a small
// pool (in practice one per thread, since a thread holds it only for the length of a request), so
// reads run side by side under WAL and writers wait on the busy time-out instead of failing. Each
// connection keeps its prepared statements.
class Database {
  public:
    // Settings SQLite must take before it starts; the first call to anything in SQLite starts it.
    static void ConfigureBeforeFirstUse();

    // Creates the file (mode 0600) and the schema when they are missing.
    explicit Database(std::filesystem::path file);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // One open SQLite connection and the statements it has prepared.
    struct Handle {
        explicit Handle(sqlite3* db) : db(db), statements(db) {}
        ~Handle();
        sqlite3* db;
        StatementCache statements;
    };

    // A borrowed connection, handed back to the pool when it goes out of scope.
    class Connection {
      public:
        Connection(Database& owner, std::unique_ptr<Handle> handle)
            : owner(&owner), handle(std::move(handle)) {}
        ~Connection();
        Connection(Connection&& other) noexcept = default;
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;
        Connection& operator=(Connection&&) = delete;
        sqlite3* Get() const { return handle->db; }
        // A statement from this connection's cache.
        Statement Prepare(std::string_view sql) { return Statement(handle->statements, sql); }

      private:
        Database* owner;
        std::unique_ptr<Handle> handle;
    };

    Connection Acquire();

    // Runs body inside BEGIN IMMEDIATE ... COMMIT; any exception rolls back and is rethrown.
    void InTransaction(const std::function<void(Connection&)>& body);

    const std::filesystem::path& File() const { return file; }

  private:
    sqlite3* Open() const;
    void Release(std::unique_ptr<Handle> handle);

    std::filesystem::path file;
    std::mutex mutex;
    std::vector<std::unique_ptr<Handle>> idle;
};

// Runs SQL that takes no parameters (schema, pragmas, transaction control).
void Exec(sqlite3* db, const char* sql);

}  // namespace kanafall::server
