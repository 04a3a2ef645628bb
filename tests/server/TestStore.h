#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "Database.h"

namespace kanafall::test {

// A new empty store for a test that runs the server's classes in its own process, of the kind
// named: "Sqlite" (a file in `dir`) or "Postgres" (a database of its own on the test cluster).
// Null when that store is not installed here; PostgresCluster::Missing() says why.
std::unique_ptr<server::Database> OpenTestStore(const std::string& kind, const std::filesystem::path& dir);

// A new folder in the system's temporary one, named `prefix` and six random characters; empty
// when it could not be made. The test removes it.
std::filesystem::path MakeTestDir(const std::string& prefix);

}  // namespace kanafall::test
