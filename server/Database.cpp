/*
 * Lends connections from a pool and runs transactions and schema steps on them. Acquire hands out
 * an idle session or opens one, and the Connection's destructor gives it back through Release; the
 * mutex guards the idle list and the open count. InTransaction borrows one connection per attempt,
 * and Migrate runs inside it, under Exclusively.
 */
#include "Database.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "PostgresDatabase.h"
#include "SqliteDatabase.h"

namespace kanafall::server {

namespace {

constexpr size_t MAX_IDLE_CONNECTIONS = 32;
constexpr auto WAIT_FOR_CONNECTION = std::chrono::seconds(10);
constexpr int MAX_TRANSACTION_TRIES = 20;

}  // namespace

void Database::ConfigureBeforeFirstUse() {
    // Debian's SQLite keeps memory statistics, which puts every allocation of every connection
    // behind one global mutex.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

bool Database::IsPostgresUrl(std::string_view location) {
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

std::unique_ptr<Database> Database::Open(const std::string& location, size_t maxConnections) {
    if (IsPostgresUrl(location)) return std::make_unique<PostgresDatabase>(location, maxConnections);
    return std::make_unique<SqliteDatabase>(location);
}

Database::Database(Dialect dialect, size_t maxConnections)
    : dialect(dialect), maxConnections(maxConnections) {}

Database::~Database() = default;

Database::Connection Database::Acquire() {
    {
        std::unique_lock lock(mutex);
        // open counts idle, lent and still opening sessions together. A limit of 0 makes this true
        // at once, so nobody waits.
        auto available = [this] { return !idle.empty() || maxConnections == 0 || open < maxConnections; };
        if (!released.wait_for(lock, WAIT_FOR_CONNECTION, available)) {
            throw DbError("no database connection came free in time (all " + std::to_string(maxConnections) +
                          " in use)");
        }
        if (!idle.empty()) {
            auto session = std::move(idle.back());
            idle.pop_back();
            return Connection(*this, std::move(session));
        }
        // The place is taken before the lock is dropped, so other threads cannot pass the limit
        // while this session opens. If opening fails, the place is given back and a waiter woken.
        ++open;
    }
    try {
        return Connection(*this, OpenSession());
    } catch (...) {
        std::lock_guard lock(mutex);
        --open;
        released.notify_one();
        throw;
    }
}

void Database::Release(std::unique_ptr<DatabaseSession> session) {
    {
        std::lock_guard lock(mutex);
        if (session->Healthy() && idle.size() < MAX_IDLE_CONNECTIONS) {
            idle.push_back(std::move(session));
        } else {
            // A session that is not kept frees its place, so a waiter may open a new one.
            --open;
        }
    }
    released.notify_one();
}

Database::Connection::~Connection() {
    // A Connection that was moved from holds no session and returns nothing.
    if (session) owner->Release(std::move(session));
}

void Database::InTransaction(const std::function<void(Connection&)>& body) {
    for (int attempt = 1;; ++attempt) {
        Connection connection = Acquire();
        connection.Execute(BeginSql());
        try {
            body(connection);
            connection.Execute("COMMIT");
            return;
        } catch (const DbConflict&) {
            // A failed ROLLBACK is swallowed so that the throw below passes on the first
            // exception, not this one.
            try {
                connection.Execute("ROLLBACK");
            } catch (const DbError&) {
            }
            if (attempt == MAX_TRANSACTION_TRIES) throw;
        } catch (...) {
            try {
                connection.Execute("ROLLBACK");
            } catch (const DbError&) {
            }
            throw;
        }
        // Both sides of a conflict come back at once: stagger them a little.
        std::this_thread::sleep_for(std::chrono::milliseconds(attempt));
    }
}

void Database::Migrate(const std::vector<Migration>& steps) {
    Exclusively([&] {
        InTransaction([&](Connection& c) {
            c.Execute("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
            int64_t version = 0;
            {
                auto current = c.Prepare("SELECT coalesce(max(version), 0) FROM schema_version");
                current.Step();
                version = current.Int(0);
            }
            if (version > static_cast<int64_t>(steps.size())) {
                throw DbError("the database's schema (version " + std::to_string(version) +
                              ") is newer than this server knows (" + std::to_string(steps.size()) +
                              "): run the newer server");
            }
            // The version is the number of steps already run: at version 3 with 5 steps, steps[3]
            // and steps[4] run and 5 is recorded. New steps must therefore go at the end, and old
            // ones must keep their places.
            for (auto v = static_cast<size_t>(version); v < steps.size(); ++v)
                steps[v](c);
            c.Prepare("DELETE FROM schema_version").Run();
            c.Prepare("INSERT INTO schema_version(version) VALUES(?1)")
                .Bind(1, static_cast<int64_t>(steps.size()))
                .Run();
        });
    });
}

}  // namespace kanafall::server
