/*
 * Starts, shares and stops the PostgreSQL clusters the tests use, by running a shell script and
 * reading the first line of the state file it is given. That line is the administrative URL from
 * which each new database's URL is made. Get() settles on one cluster per process, while
 * StartOwn() gives the caller a cluster tied to the returned object. Exit code 77 from the script
 * means PostgreSQL is not installed: the caller gets nullptr and Missing() has the reason. A start
 * that leaves no URL throws instead, so a broken installation cannot pass as a skipped test.
 */
#include "PostgresCluster.h"

#include <libpq-fe.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace kanafall::test {

namespace {

// Stays empty until a start exits with 77, so Missing() has something to say only after Get() or
// StartOwn() has returned nullptr.
std::string missing;

// A file that cannot be opened gives an empty string, which the callers take as a cluster that did
// not start.
std::string FirstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Stops the cluster this process started when the process ends.
struct OwnCluster {
    std::filesystem::path state;
    ~OwnCluster() {
        std::string stop = std::string("bash ") + KANAFALL_POSTGRES_SCRIPT + " stop '" + state.string() + "'";
        [[maybe_unused]] int rc = std::system(stop.c_str());
    }
};

// Set only when Get() starts a cluster itself. With the shared cluster it stays null, so this
// process does not stop what other test binaries still use.
std::unique_ptr<OwnCluster> own;

}  // namespace

PostgresCluster* PostgresCluster::Get() {
    static std::once_flag once;
    static std::unique_ptr<PostgresCluster> cluster;
    // A return after exit code 77 completes the once_flag, so later calls give nullptr without
    // running the script again. An exception leaves the flag open, and the next call tries again.
    std::call_once(once, [] {
        std::filesystem::path state;
        // The run's shared cluster, unless its start was skipped (no PostgreSQL) or this is a run by hand.
        const char* shared = std::getenv("KANAFALL_TEST_POSTGRES");
        if (shared != nullptr && *shared != '\0' && std::filesystem::exists(shared)) {
            state = shared;
        } else {
            state = std::filesystem::temp_directory_path() /
                    ("kanafall-postgres-state-" + std::to_string(::getpid()));
            std::string start =
                std::string("bash ") + KANAFALL_POSTGRES_SCRIPT + " start '" + state.string() + "'";
            int rc = std::system(start.c_str());
            // std::system returns a wait status, so the exit code has to be unpacked before it is
            // compared.
            if (WIFEXITED(rc) && WEXITSTATUS(rc) == 77) {
                missing = "PostgreSQL is not installed here (scripts/setup.sh installs it): skipped";
                return;
            }
            // Taken before the URL is checked, so a start that fails halfway is still stopped at
            // exit.
            own.reset(new OwnCluster{state});
        }
        std::string url = FirstLine(state);
        if (url.empty()) {
            // Installed but not started: that is a failure, not a skip.
            throw std::runtime_error("the test PostgreSQL cluster did not start (state file " +
                                     state.string() + ")");
        }
        cluster.reset(new PostgresCluster(url));
    });
    return cluster.get();
}

std::unique_ptr<PostgresCluster> PostgresCluster::StartOwn() {
    static std::atomic<int> next{0};
    auto state = std::filesystem::temp_directory_path() /
                 ("kanafall-postgres-own-" + std::to_string(::getpid()) + "-" + std::to_string(next++));
    std::string start = std::string("bash ") + KANAFALL_POSTGRES_SCRIPT + " start '" + state.string() + "'";
    int rc = std::system(start.c_str());
    if (WIFEXITED(rc) && WEXITSTATUS(rc) == 77) {
        missing = "PostgreSQL is not installed here (scripts/setup.sh installs it): skipped";
        return nullptr;
    }
    std::string url = FirstLine(state);
    if (url.empty())
        throw std::runtime_error("a PostgreSQL cluster did not start (state file " + state.string() + ")");
    return std::unique_ptr<PostgresCluster>(new PostgresCluster(url, state.string()));
}

PostgresCluster::~PostgresCluster() {
    if (ownState.empty()) return;
    std::string stop = std::string("bash ") + KANAFALL_POSTGRES_SCRIPT + " stop '" + ownState + "'";
    [[maybe_unused]] int rc = std::system(stop.c_str());
}

bool PostgresCluster::Restart() {
    if (ownState.empty()) return false;
    std::string restart = std::string("bash ") + KANAFALL_POSTGRES_SCRIPT + " restart '" + ownState + "'";
    int rc = std::system(restart.c_str());
    return WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
}

const std::string& PostgresCluster::Missing() {
    return missing;
}

std::string PostgresCluster::NewDatabase() {
    static std::atomic<int> next{0};
    // The process id separates test binaries sharing one cluster, the counter the calls within
    // one: process 4242 gets kanafall_4242_0, then kanafall_4242_1. Lower-case letters, digits and
    // underscores need no quoting in SQL.
    std::string name = "kanafall_" + std::to_string(::getpid()) + "_" + std::to_string(next++);
    Run(adminUrl, "CREATE DATABASE " + name);
    // Replaces what follows the last slash, so the administrative URL must end in its database
    // name.
    return adminUrl.substr(0, adminUrl.rfind('/') + 1) + name;
}

// Opens a connection for this one statement. The error text is copied before PQclear and PQfinish
// free its source, and PQfinish is needed even when connecting failed.
void PostgresCluster::Run(const std::string& url, const std::string& sql) {
    PGconn* conn = PQconnectdb(url.c_str());
    std::string error;
    if (PQstatus(conn) != CONNECTION_OK) {
        error = PQerrorMessage(conn);
    } else {
        PGresult* result = PQexec(conn, sql.c_str());
        auto status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) error = PQresultErrorMessage(result);
        PQclear(result);
    }
    PQfinish(conn);
    if (!error.empty()) throw std::runtime_error(sql + ": " + error);
}

}  // namespace kanafall::test
