/*
 * Builds a store at each older schema version, fills it with the same old rows, opens it with the
 * present store code and checks that the rows read the same and can still be changed.
 * SqliteUpgrade and PostgresUpgrade give the one typed test what differs between the stores: the
 * range of versions, how to make a store at one of them, and how to read its version from outside.
 * Opening the store is what upgrades it, so the version is read once before and once after.
 */
#include "StoreKinds.hpp"
#include "seedservice/store/PgSchema.hpp"
#include "seedservice/store/Schema.hpp"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

using seedservice::Moderation;
using seedservice::NicknameOutcome;
using seedservice::SeedKey;
using seedservice::Verdict;

namespace {

// Rows an older program wrote, in columns every older version has: a catalogue seed, a device with its
// vote, favourite and nickname, a comment, news, an approved and a pending upload.
const char* const kOldRows = R"sql(
INSERT INTO "Versions"(platform, version, latest) VALUES('PC', '1.8', 1);
INSERT INTO "PC"(id, seed, header, "user", directions, filename, pictures, votes, stars, version, categories,
    favourited) VALUES(1, 'Glacier', 'Ice spikes', 'Ann', 'Spikes at 10, 64, -20', 'glacier', 2, 1, 4, '1.8', 'Ice', 1);
INSERT INTO devices(udid, pushtoken, registered) VALUES('d1', 'token', '2026-01-01 00:00:00');
INSERT INTO device_status(udid, pictures_off) VALUES('d2', 1);
INSERT INTO votes(udid, platform, seed_key, stars) VALUES('d1', 'PC', '1', 4);
INSERT INTO favourites(udid, platform, seed_id) VALUES('d1', 'PC', 1);
INSERT INTO nicknames(udid, nickname) VALUES('d1', 'Ann');
INSERT INTO nickname_owners(nickname, udid) VALUES('Ann', 'd1');
INSERT INTO comments(platform, seed_key, udid, nickname, message, seed, version)
    VALUES('PC', '1', 'd1', 'Ann', 'Old words', 'Glacier', '1.8');
INSERT INTO news(header, news, date) VALUES('Hello', 'Old news', '01 Dec 2026');
INSERT INTO uploads(platform, seed, "user", directions, filename, header, pictures, votes, stars, version, date,
    status, udid) VALUES('PC', 'Listed', 'Ann', '', '', 'Listed', 0, 0, 0, '1.8', '', 'approved', 'd1'),
    ('PC', 'Waiting', 'Ann', '', '', 'Waiting', 0, 0, 0, '1.8', '', 'pending', 'd1');
)sql";

// A store of each kind as an older program left it, at each of its older schema versions.
struct SqliteUpgrade : SqliteKind {
    // Zero is what SQLite reports as user_version for a file in which it was never set, so the
    // range starts at a store that no upgrade has touched.
    static int oldest() { return 0; }
    static int latest() { return seedservice::serviceSchemaVersion(); }
    static std::string atVersion(const std::filesystem::path& folder, const std::string& name, int version)
    {
        // The returned text names the folder, while the lines below work on store.sqlite inside
        // it, the file the store is expected to open.
        std::string text = fresh(folder, name);
        SQLite::Database db((folder / "store.sqlite").string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // The order matters: the tables must exist before they are upgraded, and the rows go in
        // last, so that the later upgrade steps meet rows that are already there.
        db.exec(seedservice::catalogueSchema("main"));
        db.exec(seedservice::kServiceSchema);
        seedservice::upgradeServiceSchema(db, version);
        db.exec(kOldRows);
        return text;
    }
    static int versionOf(const std::filesystem::path& folder, const std::string&)
    {
        // SQLiteCpp opens a file read-only unless told otherwise, so looking at the version can
        // neither create the file nor change it.
        SQLite::Database db((folder / "store.sqlite").string());
        return db.execAndGet("PRAGMA user_version").getInt();
    }
};

struct PostgresUpgrade : PostgresKind {
    // The version is a row in the schema_version table, so the first version that can be read back
    // is 1.
    static int oldest() { return 1; }
    static int latest() { return seedservice::postgresSchemaVersion(); }
    static std::string atVersion(const std::filesystem::path& folder, const std::string& name, int version)
    {
        std::string url = fresh(folder, name);
        pqxx::connection connection(url);
        // The upgrade gets the connection before a transaction is opened on it, because libpqxx
        // allows one transaction on a connection at a time.
        seedservice::upgradePostgresSchema(connection, version);
        pqxx::work transaction(connection);
        transaction.exec(kOldRows);
        // Without the commit the rows would be rolled back when the transaction object is
        // destroyed.
        transaction.commit();
        return url;
    }
    static int versionOf(const std::filesystem::path&, const std::string& name)
    {
        // The answer comes as text. If it does not start with a number, stoi throws and the test
        // fails.
        return std::stoi(PostgresServer::shared().psql(name, "SELECT version FROM schema_version"));
    }
};

// Has no store of its own, unlike the contract fixture: the test makes a store for every version
// it goes through.
template<typename Kind>
class StoreUpgrade : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (auto why = Kind::skipReason())
            GTEST_SKIP() << *why;
        // Decided at compile time, so the SQLite run never asks for the shared server's state
        // here. A server that has its programs but did not start fails the test.
        if constexpr (std::is_same_v<Kind, PostgresUpgrade>) {
            ASSERT_EQ(PostgresServer::shared().whyNot(), "");
        }
    }
};

// KindNames would not do here: is_same_v compares exact types, so SqliteUpgrade, though derived
// from SqliteKind, would be named "Postgres".
class UpgradeNames {
public:
    template<typename Kind>
    static std::string GetName(int)
    {
        return std::is_same_v<Kind, SqliteUpgrade> ? "Sqlite" : "Postgres";
    }
};

using UpgradeKinds = ::testing::Types<SqliteUpgrade, PostgresUpgrade>;
TYPED_TEST_SUITE(StoreUpgrade, UpgradeKinds, UpgradeNames);

} // namespace

TYPED_TEST(StoreUpgrade, RowsWrittenAtEachOlderVersionReadTheSameAfterTheUpgrade)
{
    // Without an older version the loop below would not run and the test would pass with nothing
    // checked.
    ASSERT_GT(TypeParam::latest(), TypeParam::oldest());
    for (int version = TypeParam::oldest(); version < TypeParam::latest(); ++version) {
        SCOPED_TRACE("from version " + std::to_string(version));
        // Counts across the rounds of the loop, so the names run upgrade_77_0, upgrade_77_1 and so
        // on. Each store type's instance of the test has its own count, starting at 0.
        static int count = 0;
        std::string name = "upgrade_" + std::to_string(getpid()) + "_" + std::to_string(count++);
        std::filesystem::path folder = std::filesystem::temp_directory_path() / ("wk-" + name);
        // Clears what an earlier run with the same process id may have left, since the old store
        // must be built in an empty folder.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::string text = TypeParam::atVersion(folder, name, version);
        // Makes sure the store really is at the old version; otherwise the checks after opening
        // would say nothing about an upgrade.
        ASSERT_EQ(TypeParam::versionOf(folder, name), version);
        {
            // The inner block ends the store's life before its folder is removed.
            auto opened = seedservice::Store::open(seedservice::StoreAddress::parse(text).value(), 4);
            ASSERT_TRUE(opened.ok()) << opened.error();
            seedservice::Store& store = opened.value();
            // Nothing but open() ran since the version was last read, so the change comes from it.
            EXPECT_EQ(TypeParam::versionOf(folder, name), TypeParam::latest());

            auto seed = store.seed("PC", 1).value();
            ASSERT_TRUE(seed.has_value());
            EXPECT_EQ(seed->seed, "Glacier");
            EXPECT_EQ(seed->favourited, 1);
            EXPECT_EQ(store.versions().value().at(0).version, "1.8");
            EXPECT_TRUE(store.picturesOff("d2").value());
            EXPECT_EQ(store.ownVote("d1", "PC", SeedKey{SeedKey::Kind::Catalogue, 1}).value(), 4);
            EXPECT_EQ(store.nickname("d1").value(), "Ann");
            // The old rows give "Ann" to d1. The name is refused to d2 in another case too, so
            // ownership written by the older program still counts.
            EXPECT_EQ(store.claimNickname("d2", "ann").value(), NicknameOutcome::Taken);
            EXPECT_EQ(store.news().value().at(0).news, "Old news");
            EXPECT_EQ(store.pendingUploads("d1").value().total, 1);
            seedservice::UploadFilter newest{{}, {"1.8"}, seedservice::UploadOrder::Newest};
            // One of the two old uploads is approved and one pending, so each count is 1 here;
            // approving the second below makes this total 2.
            EXPECT_EQ(store.approvedUploads("PC", newest, 0, 10).value().total, 1);

            // What the upgrade added moves with changes to the old rows: a new comment beside the old one,
            // the waiting upload approved and listed.
            SeedKey glacier{SeedKey::Kind::Catalogue, 1};
            // Taken before the comment is added, because the check is that the number differs
            // afterwards, not what it is.
            int64_t commentsBefore = store.commentsGeneration("PC", glacier).value();
            ASSERT_TRUE(store.addComment({"PC", glacier, "d1", "Ann", "New words", "Glacier", "1.8"}).ok());
            EXPECT_NE(store.commentsGeneration("PC", glacier).value(), commentsBefore);
            auto comments = store.comments("PC", glacier).value();
            ASSERT_EQ(comments.size(), 2u);
            std::vector<std::string> messages{comments[0].message, comments[1].message};
            // Sorted, so the check does not depend on the order in which the store returns the
            // comments.
            std::sort(messages.begin(), messages.end());
            EXPECT_EQ(messages, (std::vector<std::string>{"New words", "Old words"}));
            auto waiting = store.waitingUploads().value();
            ASSERT_EQ(waiting.size(), 1u);
            EXPECT_EQ(waiting[0].seed, "Waiting");
            ASSERT_TRUE(store.moderate(waiting[0].id, Verdict::Approve, nullptr).value().has_value());
            EXPECT_EQ(store.upload(waiting[0].id).value()->status, Moderation::Approved);
            EXPECT_EQ(store.approvedUploads("PC", newest, 0, 10).value().total, 2);
        }
        // The error code form does not throw, so a folder that cannot be removed does not fail the
        // test. A failed ASSERT above leaves the test before this point: the folder stays and
        // later versions are not tried.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}
