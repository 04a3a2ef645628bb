#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "Database.h"

namespace kanafall::server {

// A PostgreSQL database shared by any number of server processes. Each process keeps a bounded
// pool of connections; each connection prepares a statement once and keeps it.
class PostgresDatabase : public Database {
  public:
    PostgresDatabase(std::string url, size_t maxConnections);
    ~PostgresDatabase() override;

    std::string Describe() const override;
    // Holds a session-wide advisory lock of this server's own for the length of body.
    void Exclusively(const std::function<void()>& body) override;

    // A connection of its own listens for the catalogue's notifications, reopened (and the
    // version moved on, since a change may have been missed) whenever it is lost.
    bool WatchCatalogue() override;
    uint64_t CatalogueVersion() const override { return catalogueVersion.load(); }
    void AnnounceCatalogueChange(Connection& c) override;

  protected:
    std::unique_ptr<DatabaseSession> OpenSession() override;
    // Read committed: the stores lock the rows a read-then-write depends on (SELECT … FOR UPDATE)
    // and write with single statements (INSERT … ON CONFLICT) elsewhere.
    const char* BeginSql() const override { return "BEGIN"; }

  private:
    void Listen();

    std::string url;
    std::atomic<uint64_t> catalogueVersion{1};
    std::atomic<bool> stopListening{false};
    // Wakes the listener to stop.
    int wake = -1;
    std::thread listener;
};

}  // namespace kanafall::server
