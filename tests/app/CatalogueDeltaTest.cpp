// A device that holds the catalogue gets only its changes at the next start, and the whole file whenever
// those changes cannot be trusted.

#include "tests/harness/AppHarness.hpp"

#include "data/CatalogueDelta.hpp"
#include "data/Changesets.hpp"
#include "platform/core/Sha256.hpp"
#include "platform/core/TextFile.hpp"
#include "seedservice/catalogue/CatalogueDeltas.hpp"
#include "seedservice/catalogue/CatalogueExport.hpp"
#include "seedservice/store/Store.hpp"
#include "service/Downloads.hpp"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace wk {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFeaturedShown = "Sort by:";
constexpr const char* kNewSeed = "Delta Peak";

std::string sha256(const std::string& bytes)
{
    Sha256 sum;
    sum.add(bytes);
    return sum.hex();
}

// The rows of every catalogue table, in the order the app reads them.
std::vector<std::string> catalogueRows(const fs::path& file)
{
    SQLite::Database db(file.string(), SQLite::OPEN_READONLY);
    std::vector<std::string> rows;
    for (const char* table : {"PC", "iOS", "Xbox", "Versions"}) {
        SQLite::Statement query(db, std::string("SELECT * FROM \"") + table + "\" ORDER BY rowid");
        while (query.executeStep()) {
            std::string row = table;
            for (int i = 0; i < query.getColumnCount(); ++i)
                row += "|" + query.getColumn(i).getString();
            rows.push_back(row);
        }
    }
    return rows;
}

std::vector<HttpRequest> databaseRequests(AppHarness& harness)
{
    std::vector<HttpRequest> found;
    for (const auto& request : harness.network().sent())
        if (request.url.find("db.sqlite?a=") != std::string::npos)
            found.push_back(request);
    return found;
}

// A device that ran the app once and holds the catalogue the service then had.
class HeldCatalogue : public testing::Test {
protected:
    void SetUp() override
    {
        AppHarness first({.launch = LaunchNow::No, .documents = m_documents.path()});
        first.launch();
        ASSERT_TRUE(first.runUntilText(kFeaturedShown, 2000));
        m_heldTag = readTextFile(databaseContentTagFile(m_documents.path())).value_or("");
        ASSERT_TRUE(isSha256Hex(m_heldTag));
    }

    fs::path database() const { return m_documents.path() / "db.sqlite"; }

    // The next start's service: the same catalogue, exported, then a new PC seed imported and exported.
    std::unique_ptr<AppHarness> serviceWithANewSeed()
    {
        auto harness =
            std::make_unique<AppHarness>(HarnessOptions{.launch = LaunchNow::No, .documents = m_documents.path()});
        EXPECT_TRUE(seedservice::exportCatalogue(harness->store(), harness->serviceData()).ok());
        EXPECT_EQ(sha256(readTextFile(served(*harness)).value()), m_heldTag)
            << "the service starts where the device is";
        auto versions = harness->store().versions().value();
        auto current = std::find_if(versions.begin(), versions.end(),
                                    [](auto& v) { return v.platform == "PC" && v.latest == seedservice::Latest::Yes; });
        EXPECT_NE(current, versions.end());
        seedservice::SeedRecord seed{"PC", 0, "deltapeak",      kNewSeed,    "Flo", "Peak at 1, 99, 1", "deltapeak", 0,
                                     0,    0, current->version, "Mountains", 0};
        EXPECT_TRUE(harness->store().insertSeeds({seed}, seedservice::UnknownVersions::Refuse).ok());
        EXPECT_TRUE(seedservice::exportCatalogue(harness->store(), harness->serviceData()).ok());
        return harness;
    }

    static fs::path served(AppHarness& harness) { return harness.serviceData() / "db.sqlite"; }

    TemporaryFolder m_documents = std::move(TemporaryFolder::create().value());
    std::string m_heldTag;
};

TEST_F(HeldCatalogue, TheNextStartAppliesTheDeltaAndListsTheNewSeed)
{
    auto harness = serviceWithANewSeed();
    harness->launch();
    ASSERT_TRUE(harness->runUntilText(kNewSeed, 2000));

    auto asked = databaseRequests(*harness);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(findHeader(asked[0].headers, "A-IM"), "catalogue-delta");
    std::string servedBytes = readTextFile(served(*harness)).value();
    EXPECT_EQ(catalogueRows(database()), catalogueRows(served(*harness)));
    EXPECT_TRUE(readTextFile(database()) != servedBytes) << "patched in place, not fetched whole";
    EXPECT_EQ(readTextFile(databaseContentTagFile(m_documents.path())), sha256(servedBytes));
    for (const auto& request : asked)
        EXPECT_TRUE(findHeader(request.headers, "A-IM")) << "no whole file was needed";
}

TEST_F(HeldCatalogue, ADeltaThatCannotBeTrustedIsFollowedByTheWholeFile)
{
    // Each spoils the delta the service holds for the device's catalogue.
    using Spoil = std::function<std::string(const std::string& delta, const fs::path& serviceData)>;
    auto recoded = [](const std::string& bytes, const std::function<void(CatalogueDelta&)>& change) {
        auto delta = decodeCatalogueDelta(bytes, 1 << 24).value();
        change(delta);
        return encodeCatalogueDelta(delta);
    };
    const std::pair<const char*, Spoil> cases[] = {
        {"cut off", [](const std::string& delta, const fs::path&) { return delta.substr(0, delta.size() - 9); }},
        {"garbled",
         [](std::string delta, const fs::path&) {
             delta[delta.size() - 5] = static_cast<char>(delta[delta.size() - 5] ^ 0x21);
             return delta;
         }},
        {"wrong digest",
         [&](const std::string& delta, const fs::path&) {
             return recoded(delta, [](CatalogueDelta& d) { d.digest = std::string(64, '0'); });
         }},
        {"for another catalogue",
         [&](const std::string& delta, const fs::path&) {
             return recoded(delta, [](CatalogueDelta& d) { d.base = std::string(64, 'e'); });
         }},
        {"conflict",
         [&](const std::string& delta, const fs::path& serviceData) {
             // The change from a catalogue whose seeds all have other votes: none of its rows is the device's.
             fs::path other = serviceData / "other.sqlite";
             fs::copy_file(serviceData / "db.sqlite", other, fs::copy_options::overwrite_existing);
             {
                 SQLite::Database db(other.string(), SQLite::OPEN_READWRITE);
                 db.exec("UPDATE PC SET votes = votes + 1000");
             }
             return recoded(delta, [&](CatalogueDelta& d) {
                 d.changeset = catalogueChangeset(other, serviceData / "db.sqlite").value();
             });
         }},
    };
    for (const auto& [name, spoil] : cases) {
        SCOPED_TRACE(name);
        fs::copy_file(database(), m_documents.path() / "held.sqlite", fs::copy_options::overwrite_existing);
        auto harness = serviceWithANewSeed();
        fs::path delta = seedservice::deltaFrom(harness->serviceData(), m_heldTag);
        ASSERT_TRUE(replaceTextFile(delta, spoil(readTextFile(delta).value(), harness->serviceData())));
        harness->launch();
        ASSERT_TRUE(harness->runUntilText(kNewSeed, 2000));

        auto asked = databaseRequests(*harness);
        ASSERT_GE(asked.size(), 2u);
        EXPECT_TRUE(findHeader(asked[0].headers, "A-IM"));
        EXPECT_FALSE(findHeader(asked[1].headers, "A-IM")) << "the second asks for the whole file";
        EXPECT_TRUE(readTextFile(database()) == readTextFile(served(*harness))) << "the whole file, as served";
        harness.reset();
        // The next case starts from the catalogue the device held before.
        fs::rename(m_documents.path() / "held.sqlite", database());
        replaceTextFile(databaseContentTagFile(m_documents.path()), m_heldTag);
        replaceTextFile(databaseTagFile(m_documents.path()), "\"" + m_heldTag + "\"");
    }
}

} // namespace
} // namespace wk
