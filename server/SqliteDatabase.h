#pragma once

#include <filesystem>
#include <string>

#include "Database.h"

namespace kanafall::server {

// The embedded store: one SQLite file in the data dir, for one server process. Reads run side by
// side under WAL; writers wait on the busy time-out instead of failing.
class SqliteDatabase : public Database {
  public:
    explicit SqliteDatabase(std::filesystem::path file);

    std::string Describe() const override { return file.string(); }
    // The data-dir lock already keeps a second server off the file, and every writer takes the
    // file's write lock at BEGIN: nothing more to take.
    void Exclusively(const std::function<void()>& body) override { body(); }

  protected:
    std::unique_ptr<DatabaseSession> OpenSession() override;
    const char* BeginSql() const override { return "BEGIN IMMEDIATE"; }

  private:
    std::filesystem::path file;
};

}  // namespace kanafall::server
