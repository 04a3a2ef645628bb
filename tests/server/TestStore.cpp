/*
 * Makes the scratch folder and opens the database that a store test runs on.
 */
#include "TestStore.h"

#include <cstdlib>

#include "PostgresCluster.h"

namespace kanafall::test {

std::unique_ptr<server::Database> OpenTestStore(const std::string& kind, const std::filesystem::path& dir) {
    if (kind == "Postgres") {
        PostgresCluster* cluster = PostgresCluster::Get();
        if (cluster == nullptr) return nullptr;
        return server::Database::Open(cluster->NewDatabase());
    }
    // Any kind but the exact "Postgres" ends up here, a misspelt one too.
    return server::Database::Open((dir / "kanafall.db").string());
}

std::filesystem::path MakeTestDir(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp overwrites the six X's in pattern itself, so on success pattern names the new
    // folder.
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

}  // namespace kanafall::test
