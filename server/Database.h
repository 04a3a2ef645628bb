#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

namespace kanafall::server {

// The server's SQLite file. Request threads each borrow their own connection from a small pool,
// so reads run side by side under WAL and writers wait on the busy time-out instead of failing.
class Database {
  public:
    // Creates the file (mode 0600) and the schema when they are missing.
    explicit Database(std::filesystem::path file);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // A borrowed connection, handed back to the pool when it goes out of scope.
    class Connection {
      public:
        Connection(Database& owner, sqlite3* db) : owner(&owner), db(db) {}
        ~Connection();
        Connection(Connection&& other) noexcept : owner(other.owner), db(other.db) { other.db = nullptr; }
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;
        Connection& operator=(Connection&&) = delete;
        sqlite3* Get() const { return db; }

      private:
        Database* owner;
        sqlite3* db;
    };

    Connection Acquire();

    // Runs body inside BEGIN IMMEDIATE ... COMMIT; any exception rolls back and is rethrown.
    void InTransaction(const std::function<void(sqlite3*)>& body);

    const std::filesystem::path& File() const { return file; }

  private:
    sqlite3* Open() const;
    void Release(sqlite3* db);

    std::filesystem::path file;
    std::mutex mutex;
    std::vector<sqlite3*> idle;
};

// Runs SQL that takes no parameters (schema, pragmas, transaction control).
void Exec(sqlite3* db, const char* sql);

}  // namespace kanafall::server
