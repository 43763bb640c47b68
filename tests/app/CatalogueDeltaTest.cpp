// A device that holds the catalogue gets only its changes at the next start, and the whole file whenever
// those changes cannot be trusted.

#include "tests/harness/AppHarness.hpp"

#include "data/CatalogueDelta.hpp"
#include "data/CatalogueDigest.hpp"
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

// Text that SetUp waits for before it reads what the first run left behind.
constexpr const char* kFeaturedShown = "Sort by:";
constexpr const char* kNewSeed = "Delta Peak";

// Gives the same hex form as the kept content tag, so the two can be compared as strings.
std::string sha256(const std::string& bytes)
{
    Sha256 sum;
    sum.add(bytes);
    return sum.hex();
}

// The rows of every catalogue table, in the order the app reads them.
std::vector<std::string> catalogueRows(const fs::path& file)
{
    // Opened read-only, so that comparing two catalogues changes neither.
    SQLite::Database db(file.string(), SQLite::OPEN_READONLY);
    std::vector<std::string> rows;
    for (const char* table : {"PC", "iOS", "Xbox", "Versions"}) {
        SQLite::Statement query(db, std::string("SELECT * FROM \"") + table + "\" ORDER BY rowid");
        while (query.executeStep()) {
            // The table's name leads each row, so equal rows of different tables stay apart:
            // values 1 and x in PC become "PC|1|x".
            std::string row = table;
            for (int i = 0; i < query.getColumnCount(); ++i)
                row += "|" + query.getColumn(i).getString();
            rows.push_back(row);
        }
    }
    return rows;
}

// What each catalogue request asked for: "tag", "delta" or "whole".
std::vector<std::string> catalogueRequests(AppHarness& harness)
{
    // Requests that match no branch are left out, so the tests can compare the whole list without
    // regard to other traffic.
    std::vector<std::string> asked;
    for (const auto& request : harness.network().sent()) {
        if (request.url.find("/db.sqlite.sha256?a=") != std::string::npos)
            asked.push_back("tag");
        else if (request.url.find("/deltas/") != std::string::npos)
            asked.push_back(request.url.find('?') == std::string::npos ? "delta" : "delta with a cache buster");
        else if (request.url.find("/db.sqlite?a=") != std::string::npos)
            asked.push_back("whole");
    }
    return asked;
}

// A device that ran the app once and holds the catalogue the service then had.
class HeldCatalogue : public testing::Test {
protected:
    void SetUp() override
    {
        // This harness ends with SetUp, so a later start finds only the files it left in the
        // documents folder.
        AppHarness first({.launch = LaunchNow::No, .documents = m_documents.path()});
        first.launch();
        ASSERT_TRUE(first.runUntilText(kFeaturedShown, 2000));
        // A missing tag file becomes an empty string, which the next check reports as a failure.
        m_heldTag = readTextFile(databaseContentTagFile(m_documents.path())).value_or("");
        ASSERT_TRUE(isSha256Hex(m_heldTag));
    }

    fs::path database() const { return m_documents.path() / "db.sqlite"; }

    // The next start's service: the same catalogue, exported, then a new PC seed imported and exported.
    std::unique_ptr<AppHarness> serviceWithANewSeed()
    {
        // A new harness on the same documents folder plays the next start of the app. It is not
        // launched yet, so the service can still be changed before the app asks it anything.
        auto harness =
            std::make_unique<AppHarness>(HarnessOptions{.launch = LaunchNow::No, .documents = m_documents.path()});
        // This export publishes the catalogue the device holds, so that the export in addSeed has
        // a predecessor to make a delta from. The checks are EXPECTs because an ASSERT cannot be
        // used in a function that returns a value.
        EXPECT_TRUE(seedservice::exportCatalogue(harness->store(), harness->serviceData()).ok());
        EXPECT_EQ(sha256(readTextFile(served(*harness)).value()), m_heldTag)
            << "the service starts where the device is";
        addSeed(*harness, kNewSeed);
        return harness;
    }

    // A new PC seed for the latest version, imported and exported.
    static void addSeed(AppHarness& harness, const std::string& header)
    {
        auto versions = harness.store().versions().value();
        auto current = std::find_if(versions.begin(), versions.end(),
                                    [](auto& v) { return v.platform == "PC" && v.latest == seedservice::Latest::Yes; });
        // A failure here leaves addSeed only; the calling test goes on.
        ASSERT_NE(current, versions.end());
        // The seed borrows the version of an existing PC entry marked latest, since the import
        // below is told to refuse unknown versions. Only the header differs between calls, and it
        // is what the tests wait to see.
        seedservice::SeedRecord seed{"PC", 0, "deltapeak",      header,      "Flo", "Peak at 1, 99, 1", "deltapeak", 0,
                                     0,    0, current->version, "Mountains", 0};
        EXPECT_TRUE(harness.store().insertSeeds({seed}, seedservice::UnknownVersions::Refuse).ok());
        EXPECT_TRUE(seedservice::exportCatalogue(harness.store(), harness.serviceData()).ok());
    }

    static fs::path served(AppHarness& harness) { return harness.serviceData() / "db.sqlite"; }

    // As a member of the fixture the folder outlives each harness a test makes, and is removed
    // after the test. It is moved out of the result because a TemporaryFolder cannot be copied.
    TemporaryFolder m_documents = std::move(TemporaryFolder::create().value());
    // SHA-256 of the catalogue file as the service had it when the device fetched it.
    std::string m_heldTag;
};

// Makes two further starts, each with the service one seed ahead of the device. The first shows
// that a delta brings the rows up to date, the second that the files kept after patching are good
// enough to start another delta from.
TEST_F(HeldCatalogue, TheNextStartsApplyDeltasAndListTheNewSeeds)
{
    auto harness = serviceWithANewSeed();
    harness->launch();
    ASSERT_TRUE(harness->runUntilText(kNewSeed, 2000));

    // Entering the list asks again, and finds the catalogue current.
    EXPECT_EQ(catalogueRequests(*harness), (std::vector<std::string>{"tag", "delta", "tag"}));
    std::string servedBytes = readTextFile(served(*harness)).value();
    // Rows are compared, not bytes: a patched SQLite file can hold the same content in a different
    // page layout.
    EXPECT_EQ(catalogueRows(database()), catalogueRows(served(*harness)));
    EXPECT_TRUE(readTextFile(database()) != servedBytes) << "patched in place, not fetched whole";
    // The tag kept is that of the service's file, not of the device's own patched bytes, so the
    // next start can ask for the delta that begins at that file.
    EXPECT_EQ(readTextFile(databaseContentTagFile(m_documents.path())), sha256(servedBytes));
    EXPECT_TRUE(readTextFile(databaseDigestsFile(m_documents.path())).value_or("").starts_with(sha256(servedBytes)))
        << "the range digests of the catalogue now held are kept for the next delta";
    // The first app must be gone before another one opens the same documents folder.
    harness.reset();

    // The next start after another change is checked from those range digests.
    auto again = std::make_unique<AppHarness>(HarnessOptions{.launch = LaunchNow::No, .documents = m_documents.path()});
    // The new harness's service begins without the added seed, so the seed is added again to catch
    // up with the device. The hash check relies on equal content being exported as equal bytes.
    addSeed(*again, kNewSeed);
    EXPECT_EQ(sha256(readTextFile(served(*again)).value()), sha256(servedBytes)) << "where the device is";
    addSeed(*again, "Second Peak");
    again->launch();
    ASSERT_TRUE(again->runUntilText("Second Peak", 2000));
    EXPECT_EQ(catalogueRequests(*again), (std::vector<std::string>{"tag", "delta", "tag"}));
    EXPECT_EQ(catalogueRows(database()), catalogueRows(served(*again)));
}

// Runs the same update once for each way of spoiling it, and expects the app to try the delta,
// give it up and end with the served file. The cases share one documents folder, so every pass
// must put back what it changed.
TEST_F(HeldCatalogue, ADeltaThatCannotBeTrustedIsFollowedByTheWholeFile)
{
    // Each spoils the delta the service holds for the device's catalogue (none: the service has none), or
    // what the device kept to check it.
    using Spoil = std::function<std::optional<std::string>(const std::string& delta, const fs::path& serviceData)>;
    // Decodes the delta, changes it and encodes it again, so it still reads as a delta and only
    // the changed field is wrong.
    auto recoded = [](const std::string& bytes, const std::function<void(CatalogueDelta&)>& change) {
        auto delta = decodeCatalogueDelta(bytes, 1 << 24).value();
        change(delta);
        return encodeCatalogueDelta(delta);
    };
    // A case returns the bytes to serve as the delta, or nullopt to have the delta removed.
    const std::pair<const char*, Spoil> cases[] = {
        {"missing", [](const std::string&, const fs::path&) { return std::nullopt; }},
        {"cut off", [](const std::string& delta, const fs::path&) { return delta.substr(0, delta.size() - 9); }},
        {"range digests kept for another catalogue",
         [&](const std::string& delta, const fs::path&) {
             // The device's catalogue with other votes on iOS, which the delta does not touch.
             fs::path other = m_documents.path() / "other.sqlite";
             // The votes are changed in a copy, leaving the device's real catalogue as it was.
             fs::copy_file(database(), other, fs::copy_options::overwrite_existing);
             SQLite::Database db(other.string(), SQLite::OPEN_READWRITE);
             db.exec("UPDATE iOS SET votes = votes + 1000");
             auto digests = CatalogueDigests::of(db.getHandle()).value();
             // The first line still names the held catalogue while the digests describe the copy,
             // so the tag alone cannot show the mismatch. The delta itself is returned unchanged.
             replaceTextFile(databaseDigestsFile(m_documents.path()), m_heldTag + "\n" + digests.encode());
             return delta;
         }},
        {"garbled",
         [](std::string delta, const fs::path&) {
             // The length stays the same and the byte is sure to differ, as with 0x41, which
             // becomes 0x60.
             delta[delta.size() - 5] = static_cast<char>(delta[delta.size() - 5] ^ 0x21);
             return delta;
         }},
        {"wrong digest",
         [&](const std::string& delta, const fs::path&) {
             return recoded(delta, [](CatalogueDelta& d) { d.digest = std::string(64, '0'); });
         }},
        {"for another catalogue",
         [&](const std::string& delta, const fs::path&) {
             // The file stays where the delta for the held tag is looked for; only the base named
             // inside it is another.
             return recoded(delta, [](CatalogueDelta& d) { d.base = std::string(64, 'e'); });
         }},
        {"conflict",
         [&](const std::string& delta, const fs::path& serviceData) {
             // The change from a catalogue whose seeds all have other votes: none of its rows is the device's.
             fs::path other = serviceData / "other.sqlite";
             fs::copy_file(serviceData / "db.sqlite", other, fs::copy_options::overwrite_existing);
             {
                 // The inner block closes this connection, so the update is complete before the
                 // changeset is made from the file.
                 SQLite::Database db(other.string(), SQLite::OPEN_READWRITE);
                 db.exec("UPDATE PC SET votes = votes + 1000");
             }
             // Base and digest stay as they were. A changeset carries old values: for a seed with
             // 5 votes it expects 1005, which the device does not have.
             return recoded(delta, [&](CatalogueDelta& d) {
                 d.changeset = catalogueChangeset(other, serviceData / "db.sqlite").value();
             });
         }},
    };
    fs::path keptDigests = databaseDigestsFile(m_documents.path());
    // Read before the loop, because each pass overwrites this file.
    std::string heldDigests = readTextFile(keptDigests).value_or("");
    ASSERT_TRUE(heldDigests.starts_with(m_heldTag + "\n")) << "kept after the whole download";
    for (const auto& [name, spoil] : cases) {
        SCOPED_TRACE(name);
        // Set aside before launching, since the run replaces the database.
        fs::copy_file(database(), m_documents.path() / "held.sqlite", fs::copy_options::overwrite_existing);
        auto harness = serviceWithANewSeed();
        std::string target = sha256(readTextFile(served(*harness)).value());
        // A delta is found by the hashes of the files it leads from and to, so the target is
        // hashed after the new seed is exported.
        fs::path delta = seedservice::deltaBetween(harness->serviceData(), m_heldTag, target);
        if (auto spoilt = spoil(readTextFile(delta).value(), harness->serviceData()))
            ASSERT_TRUE(replaceTextFile(delta, *spoilt));
        else
            fs::remove(delta);
        harness->launch();
        ASSERT_TRUE(harness->runUntilText(kNewSeed, 2000));

        // The delta is asked for even when it is missing, as the app learns that only from the
        // answer. The last "tag" comes from entering the list.
        EXPECT_EQ(catalogueRequests(*harness), (std::vector<std::string>{"tag", "delta", "whole", "tag"}));
        // Comparing inside EXPECT_TRUE keeps a failure from printing two binary files.
        EXPECT_TRUE(readTextFile(database()) == readTextFile(served(*harness))) << "the whole file, as served";
        harness.reset();
        // The next case starts from the catalogue the device held before.
        fs::rename(m_documents.path() / "held.sqlite", database());
        // Without the old tags the next case would start with a tag that does not belong to the
        // restored database.
        replaceTextFile(databaseContentTagFile(m_documents.path()), m_heldTag);
        // This file holds the tag in double quotes, unlike the content tag file.
        replaceTextFile(databaseTagFile(m_documents.path()), "\"" + m_heldTag + "\"");
        replaceTextFile(keptDigests, heldDigests);
    }
}

} // namespace
} // namespace wk
