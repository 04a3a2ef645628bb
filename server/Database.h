#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Statement.h"

namespace kanafall::server {

// Which store holds the data: where the two differ in SQL, the stores ask.
enum class Dialect { SQLite, PostgreSQL };

// One open connection to a store and the statements it has prepared.
class DatabaseSession {
  public:
    virtual ~DatabaseSession() = default;
    // A statement, prepared once per connection and kept for its life.
    virtual Statement Prepare(std::string_view sql) = 0;
    // SQL without parameters (schema, transaction control); may hold several statements.
    virtual void Execute(std::string_view sql) = 0;
    // False once the connection is lost: it is closed instead of being lent again.
    virtual bool Healthy() const { return true; }
    // Asked before an idle connection is lent: false when the other end has closed it meanwhile.
    virtual bool Alive() { return Healthy(); }
    // Runs a query that needs the database to answer, giving up after `deadline`.
    virtual bool Ping(std::chrono::milliseconds deadline);
};

// The server's storage: an SQLite file (one process) or a PostgreSQL database (any number of
// server processes). Each thread that serves a request borrows a connection from the pool for
// the length of the request.
class Database {
  public:
    // Settings SQLite must take before it starts; the first call to anything in SQLite starts it.
    static void ConfigureBeforeFirstUse();
    // A postgresql:// (or postgres://) URL opens PostgreSQL, anything else is an SQLite file,
    // created (mode 0600) when missing. The schema is brought up to date before it returns.
    // `maxConnections` bounds PostgreSQL's pool; SQLite opens what the threads need.
    static std::unique_ptr<Database> Open(const std::string& location, size_t maxConnections = 16);
    static bool IsPostgresUrl(std::string_view location);

    virtual ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Dialect Kind() const { return dialect; }
    // Where the data is, for log lines (never a password).
    virtual std::string Describe() const = 0;

    // A borrowed connection, handed back to the pool when it goes out of scope.
    class Connection {
      public:
        Connection(Database& owner, std::unique_ptr<DatabaseSession> session)
            : owner(&owner), session(std::move(session)) {}
        ~Connection();
        Connection(Connection&& other) noexcept = default;
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;
        Connection& operator=(Connection&&) = delete;
        Statement Prepare(std::string_view sql) { return session->Prepare(sql); }
        void Execute(std::string_view sql) { session->Execute(sql); }
        Dialect Kind() const { return owner->dialect; }
        bool Ping(std::chrono::milliseconds deadline) { return session->Ping(deadline); }

      private:
        Database* owner;
        std::unique_ptr<DatabaseSession> session;
    };

    // Waits for a free connection for at most `wait` (ten seconds by default).
    Connection Acquire();
    Connection Acquire(std::chrono::milliseconds wait);

    // Runs body inside one transaction; any exception rolls back and is rethrown. A body that
    // lost a conflict to another transaction, or whose connection was lost before it committed,
    // is run again (on a new connection), so it must start from nothing.
    void InTransaction(const std::function<void(Connection&)>& body);

    // Whether the database answers a query within `deadline` (the health check).
    bool Answers(std::chrono::milliseconds deadline);

    // Runs body while no other server process on this store does the same (start-up work:
    // migrations, renaming addresses, the first seed).
    virtual void Exclusively(const std::function<void()>& body) = 0;

    // The catalogue (decks and everything in them) changes only by import. A store that can tell
    // every process when it does starts listening here and returns true; CatalogueVersion() then
    // moves on whenever any process has changed the catalogue (or a change may have gone unheard),
    // so what was read under an older version is to be read again.
    virtual bool WatchCatalogue() { return false; }
    virtual uint64_t CatalogueVersion() const { return 0; }
    // Tells every process, once the transaction `c` is in commits, that the catalogue changed.
    virtual void AnnounceCatalogueChange(Connection&) {}

  protected:
    Database(Dialect dialect, size_t maxConnections);
    virtual std::unique_ptr<DatabaseSession> OpenSession() = 0;
    // Starts a transaction in which the writes of others cannot come between our reads and writes.
    virtual const char* BeginSql() const = 0;

    // After a connection is found lost, a thread of the pool's own opens new ones, waiting
    // longer after each failed try, until a few are ready: requests after the database is back
    // find them open. The subclass starts it once it can open sessions and stops it before it goes.
    void StartRefilling();
    void StopRefilling();

    // One schema step: run once, in order, in a transaction, recorded in schema_version.
    using Migration = std::function<void(Connection&)>;
    void Migrate(const std::vector<Migration>& steps);

  private:
    void Release(std::unique_ptr<DatabaseSession> session);
    void Refill();

    Dialect dialect;
    // 0: as many as the threads ask for.
    size_t maxConnections;
    std::mutex mutex;
    std::condition_variable released;
    size_t open = 0;
    std::vector<std::unique_ptr<DatabaseSession>> idle;
    std::condition_variable refillWake;
    bool lossSeen = false;
    bool stopping = false;
    std::thread refiller;
};

}  // namespace kanafall::server
