// The catalogue as one server keeps it in memory, against the database it reads.
#include <gtest/gtest.h>

#include <filesystem>

#include "CatalogueStore.h"
#include "PostgresCluster.h"
#include "SeedLoader.h"
#include "TestStore.h"

namespace kanafall::test {
namespace {

using kanafall::server::CatalogueStore;

// Every group's words, read twice through a cache far smaller than the catalogue: the answers are
// the database's, and what is kept never passes the bound.
TEST(CatalogueCacheTest, AnswersAsTheDatabaseDoesWithinItsBound) {
    auto dir = MakeTestDir("kanafall-cache");
    ASSERT_FALSE(dir.empty());
    {
        auto database = OpenTestStore("Postgres", dir);
        if (!database) GTEST_SKIP() << PostgresCluster::Missing();
        ASSERT_TRUE(database->WatchCatalogue());
        ASSERT_GT(
            kanafall::server::SeedLoader::Load(*database, kanafall::server::SeedLoader::DefaultDirectory()),
            0);
        constexpr size_t BOUND = 8 * 1024;
        CatalogueStore plain(*database);
        CatalogueStore::Cache cache(BOUND);
        CatalogueStore cached(*database, &cache);
        auto same = [](const std::vector<CatalogueStore::Word>& a,
                       const std::vector<CatalogueStore::Word>& b) {
            if (a.size() != b.size()) return false;
            for (size_t i = 0; i < a.size(); ++i) {
                if (a[i].id != b[i].id || a[i].meaning != b[i].meaning || a[i].kana != b[i].kana ||
                    a[i].kanji != b[i].kanji)
                    return false;
            }
            return true;
        };
        int groups = 0;
        for (int round = 0; round < 2; ++round) {
            for (const auto& deck : plain.CatalogueDecks({}, "", {1, 100})) {
                for (const auto& subdeck : plain.Subdecks(deck.id)) {
                    for (const auto& group : plain.Groups(subdeck.id, 0)) {
                        EXPECT_TRUE(same(cached.GroupWords(group.id), plain.GroupWords(group.id)))
                            << group.id;
                        EXPECT_LE(cache.Bytes(), BOUND);
                        ++groups;
                    }
                }
            }
        }
        EXPECT_GT(groups, 20);
        EXPECT_GT(cache.Bytes(), 0u);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kanafall::test
