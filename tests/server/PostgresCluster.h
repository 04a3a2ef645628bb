#pragma once

#include <memory>
#include <string>

namespace kanafall::test {

// The throw-away PostgreSQL cluster the tests run the server on (tests/server/postgres-cluster.sh).
// Under ctest one cluster serves the whole run (a fixture starts and stops it, and names its state
// file in KANAFALL_TEST_POSTGRES); a test binary run by hand starts one for itself.
class PostgresCluster {
  public:
    // The cluster, started on first use; nullptr when PostgreSQL is not installed (see Missing()).
    static PostgresCluster* Get();
    // Why there is no cluster, for a skipped test's message.
    static const std::string& Missing();

    // A cluster of this caller's own, stopped and removed when it goes: for a test that stops or
    // restarts the database under its servers. nullptr when PostgreSQL is not installed.
    static std::unique_ptr<PostgresCluster> StartOwn();
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;
    // Stops the cluster with its sessions ended (as `pg_ctl restart -m fast`) and starts it again;
    // true once it takes connections. Only for a cluster from StartOwn().
    bool Restart();

    // A new empty database of its own for one server (or one group of replicas): its URL.
    std::string NewDatabase();
    // A statement run by the cluster's superuser on a database, for tests that look inside.
    void Run(const std::string& url, const std::string& sql);

  private:
    PostgresCluster(std::string adminUrl, std::string ownState = "")
        : adminUrl(std::move(adminUrl)), ownState(std::move(ownState)) {}
    std::string adminUrl;
    // The state file of a cluster this object started and stops.
    std::string ownState;
};

}  // namespace kanafall::test
