/*
 * Lends database connections from a shared pool and runs transactions, health checks and schema
 * steps on them. Acquire hands out an idle session or opens one, and the Connection's destructor
 * gives it back through Release, which keeps it or closes it. One mutex guards the idle list, the
 * count of open sessions and the loss flag, while sessions are opened outside it. When a lost
 * session is found, the flag wakes the Refill thread, which opens new ones until a few are ready.
 * A subclass supplies OpenSession and BeginSql, and must call StopRefilling before it is
 * destroyed, as that thread calls its virtual methods.
 */
#include "Database.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "Log.h"
#include "PostgresDatabase.h"
#include "SqliteDatabase.h"

namespace kanafall::server {

namespace {

constexpr size_t MAX_IDLE_CONNECTIONS = 32;
constexpr auto WAIT_FOR_CONNECTION = std::chrono::seconds(10);
constexpr int MAX_TRANSACTION_TRIES = 20;
// After a lost connection: how many the pool reopens, and how long it waits between failed tries.
constexpr size_t WARM_CONNECTIONS = 4;
constexpr auto FIRST_BACKOFF = std::chrono::milliseconds(25);
constexpr auto MOST_BACKOFF = std::chrono::milliseconds(2000);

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

// This default ignores the deadline and simply waits for the row.
bool DatabaseSession::Ping(std::chrono::milliseconds) {
    auto query = Prepare("SELECT 1");
    return query.Step();
}

Database::Database(Dialect dialect, size_t maxConnections)
    : dialect(dialect), maxConnections(maxConnections) {}

Database::~Database() {
    StopRefilling();
}

Database::Connection Database::Acquire() {
    return Acquire(WAIT_FOR_CONNECTION);
}

Database::Connection Database::Acquire(std::chrono::milliseconds wait) {
    for (;;) {
        std::unique_ptr<DatabaseSession> session;
        {
            std::unique_lock lock(mutex);
            // `open` counts lent, idle and still opening sessions alike. With a limit of 16, all
            // lent, a caller waits here until one is released or closed.
            auto available = [this] { return !idle.empty() || maxConnections == 0 || open < maxConnections; };
            if (!released.wait_for(lock, wait, available)) {
                throw DbError("no database connection came free in time (all " +
                              std::to_string(maxConnections) + " in use)");
            }
            if (!idle.empty()) {
                session = std::move(idle.back());
                idle.pop_back();
            } else {
                // The place is taken under the lock, before the slow opening, so two threads
                // cannot both claim the last one.
                ++open;
            }
        }
        if (!session) {
            try {
                return Connection(*this, OpenSession());
            } catch (...) {
                // Gives the place back and wakes a waiter, or each failed opening would shrink the
                // pool for good.
                std::lock_guard lock(mutex);
                --open;
                released.notify_one();
                throw;
            }
        }
        if (session->Alive()) return Connection(*this, std::move(session));
        // Closed by the other end while it was idle: the others may be too.
        session.reset();
        {
            std::lock_guard lock(mutex);
            --open;
            lossSeen = true;
        }
        released.notify_one();
        refillWake.notify_one();
    }
}

void Database::Release(std::unique_ptr<DatabaseSession> session) {
    bool lost = false;
    {
        std::lock_guard lock(mutex);
        if (session->Healthy() && idle.size() < MAX_IDLE_CONNECTIONS) {
            idle.push_back(std::move(session));
        } else {
            lost = !session->Healthy();
            lossSeen = lossSeen || lost;
            --open;
        }
    }
    // Closes a session that was not kept, outside the lock so that other threads need not wait for
    // it; does nothing if it went to the idle list.
    session.reset();
    released.notify_one();
    if (lost) refillWake.notify_one();
}

Database::Connection::~Connection() {
    // A moved-from Connection holds no session, so each one is handed back once.
    if (session) owner->Release(std::move(session));
}

void Database::StartRefilling() {
    refiller = std::thread([this] { Refill(); });
}

void Database::StopRefilling() {
    {
        // Set under the mutex, so the refiller cannot miss it between testing its condition and
        // falling asleep. A second call finds no thread to join.
        std::lock_guard lock(mutex);
        stopping = true;
    }
    refillWake.notify_all();
    if (refiller.joinable()) refiller.join();
}

void Database::Refill() {
    std::unique_lock lock(mutex);
    auto backoff = FIRST_BACKOFF;
    bool failing = false;
    while (!stopping) {
        refillWake.wait(lock, [this] { return stopping || lossSeen; });
        if (stopping) break;
        size_t warm = maxConnections == 0 ? WARM_CONNECTIONS : std::min(WARM_CONNECTIONS, maxConnections);
        // Enough are ready, or the pool is full: the loss is dealt with and the thread sleeps.
        // Until then lossSeen stays set, so each turn opens one more.
        if (idle.size() >= warm || (maxConnections != 0 && open >= maxConnections)) {
            lossSeen = false;
            continue;
        }
        ++open;
        lock.unlock();
        std::unique_ptr<DatabaseSession> session;
        std::string failure;
        try {
            session = OpenSession();
        } catch (const std::exception& e) {
            failure = e.what();
        }
        if (session) {
            if (failing) Log::Info("the database answers again: " + Describe());
            failing = false;
            backoff = FIRST_BACKOFF;
        } else if (!failing) {
            Log::Warn("the database does not answer (trying again, less and less often): " + failure);
            failing = true;
        }
        lock.lock();
        if (session) {
            idle.push_back(std::move(session));
        } else {
            --open;
        }
        // Useful either way: a waiter finds a new idle session or the place just given back.
        released.notify_one();
        if (!failing) continue;
        // Only stopping cuts this wait short; a new loss does not. The waits run 25, 50, 100 ms
        // and so on up to 1600, then stay at 2000 until an opening succeeds.
        refillWake.wait_for(lock, backoff, [this] { return stopping; });
        backoff = std::min(MOST_BACKOFF, backoff * 2);
    }
}

void Database::InTransaction(const std::function<void(Connection&)>& body) {
    bool reconnected = false;
    for (int attempt = 1;; ++attempt) {
        Connection connection = Acquire();
        bool committing = false;
        try {
            connection.Execute(BeginSql());
            body(connection);
            // From here a lost connection leaves the outcome unknown, and running the body again
            // could apply its writes twice.
            committing = true;
            connection.Execute("COMMIT");
            return;
        } catch (const DbConnectionLost&) {
            // Nothing of it was kept unless the COMMIT reached the server: then it cannot be known.
            if (committing || reconnected) throw;
            // Allows one rerun after a loss. Leaving this turn returns the broken connection to
            // the pool, which closes it if it reports itself unhealthy.
            reconnected = true;
            continue;
        } catch (const DbConflict&) {
            // A failing ROLLBACK is swallowed so that the conflict itself decides what happens
            // next.
            try {
                connection.Execute("ROLLBACK");
            } catch (const DbError&) {
            }
            // If every try conflicts, the pauses before this last one add up to 1 + 2 + ... + 19 =
            // 190 ms.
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

bool Database::Answers(std::chrono::milliseconds deadline) {
    auto until = std::chrono::steady_clock::now() + deadline;
    // Waiting for a connection and the query share one deadline: of 500 ms, 480 spent waiting
    // leave 20 for the ping. It never goes below 1 ms.
    auto left = [&] {
        return std::max(std::chrono::milliseconds(1), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                          until - std::chrono::steady_clock::now()));
    };
    // A connection lost since it was last used is no verdict on the database: one more, new.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            auto connection = Acquire(left());
            return connection.Ping(left());
        } catch (const DbConnectionLost& e) {
            if (attempt == 1) Log::Warn(std::string("health check: ") + e.what());
        } catch (const DbError& e) {
            Log::Warn(std::string("health check: ") + e.what());
            // Other errors, such as no connection coming free in time, count as no answer without
            // a second try.
            return false;
        }
    }
    return false;
}

void Database::Migrate(const std::vector<Migration>& steps) {
    // Keeps two starting processes from running the same step; the second then finds the version
    // already raised.
    Exclusively([&] {
        InTransaction([&](Connection& c) {
            c.Execute("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
            int64_t version = 0;
            {
                // An empty table, as on a new database, counts as version 0.
                auto current = c.Prepare("SELECT coalesce(max(version), 0) FROM schema_version");
                current.Step();
                version = current.Int(0);
            }
            if (version > static_cast<int64_t>(steps.size())) {
                throw DbError("the database's schema (version " + std::to_string(version) +
                              ") is newer than this server knows (" + std::to_string(steps.size()) +
                              "): run the newer server");
            }
            // The version is the number of steps already run: at 3 with five steps, steps[3] and
            // steps[4] run and 5 is stored. Steps may therefore only be added at the end, never
            // reordered or removed.
            for (auto v = static_cast<size_t>(version); v < steps.size(); ++v)
                steps[v](c);
            // Replaces the old row in the same transaction as the steps, so a failed step leaves
            // the old version recorded.
            c.Prepare("DELETE FROM schema_version").Run();
            c.Prepare("INSERT INTO schema_version(version) VALUES(?1)")
                .Bind(1, static_cast<int64_t>(steps.size()))
                .Run();
        });
    });
}

}  // namespace kanafall::server
