#pragma once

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

    // A new empty database of its own for one server (or one group of replicas): its URL.
    std::string NewDatabase();
    // A statement run by the cluster's superuser on a database, for tests that look inside.
    void Run(const std::string& url, const std::string& sql);

  private:
    explicit PostgresCluster(std::string adminUrl) : adminUrl(std::move(adminUrl)) {}
    std::string adminUrl;
};

}  // namespace kanafall::test
