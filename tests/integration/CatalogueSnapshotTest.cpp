// The db.sqlite the service publishes is read by the app's own database code, and says what the store says.

#include "data/Platform.hpp"
#include "data/SeedDatabase.hpp"
#include "seedservice/catalogue/CatalogueExport.hpp"
#include "seedservice/demo/DemoCatalogue.hpp"
#include "seedservice/store/Store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The process id in the folder name keeps parallel runs apart, and clearing the folder first
// removes what an interrupted run with the same id left behind.
class CatalogueSnapshot : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("wk-snapshot-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
};

// The data passes through two files in one folder: the demo fills store.sqlite, exportCatalogue
// writes db.sqlite from the store, and the app's reader opens only the second. Each step needs the
// one before.
TEST_F(CatalogueSnapshot, AppReadsWhatTheStoreHolds)
{
    auto store = seedservice::Store::open(m_dir / "store.sqlite");
    ASSERT_TRUE(store.ok()) << store.error();
    ASSERT_TRUE(
        seedservice::generateDemo(store.value(), m_dir, {.seedsPerPlatform = 40, .paintScreenshots = false}).ok());
    ASSERT_TRUE(seedservice::exportCatalogue(store.value(), m_dir).ok());

    auto db = wk::SeedDatabase::open(m_dir / "db.sqlite");
    ASSERT_TRUE(db.ok()) << db.error();

    auto summary = db.value().loadVersions();
    auto storeVersions = store.value().versions();
    ASSERT_TRUE(storeVersions.ok());
    for (auto platform : wk::kPlatformKeys) {
        std::string key(platform);
        EXPECT_EQ(db.value().countRows(key), store.value().countSeeds(key).value()) << key;

        // Both expected lists keep the order of the store's versions, so order is compared too. A
        // latest version 2.0 would go into latest as it is and into all as 2.0 (Current).
        std::vector<std::string> latest;
        std::vector<std::string> all;
        for (auto& version : storeVersions.value()) {
            if (version.platform != key)
                continue;
            if (version.latest == seedservice::Latest::Yes)
                latest.push_back(version.version);
            all.push_back(version.latest == seedservice::Latest::Yes ? version.version + " (Current)"
                                                                     : version.version);
        }
        EXPECT_EQ(summary.versions[key].latest, latest) << key;
        EXPECT_EQ(summary.allVersions[key], all) << key;

        // A listed seed reads back with the store's own values.
        auto ids = db.value().listIds(key, wk::LatestFilter{latest, {}}, "id DESC");
        // front() below needs at least one id. The order is descending, so it picks the highest.
        ASSERT_FALSE(ids.empty()) << key;
        auto row = db.value().readSeed(key, ids.front());
        auto stored = store.value().seed(key, ids.front());
        // Three layers are checked before the dereferences below: a row in the app's database, a
        // store call that succeeded, and a seed inside its result.
        ASSERT_TRUE(row && stored.ok() && stored.value());
        EXPECT_EQ(row->seed, stored.value()->seed);
        EXPECT_EQ(row->votes, stored.value()->votes);
        EXPECT_EQ(row->stars, stored.value()->stars);
        EXPECT_EQ(row->favourited, stored.value()->favourited);
    }
}

} // namespace
