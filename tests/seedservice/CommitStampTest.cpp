/*
 * Checks the commit stamp, by which a store notices that its file has changed, and the reads that
 * must not return old data. The stamps are only compared with each other, so the tests do not
 * depend on what a stamp holds. Changes are made through the store itself, through a second Store
 * on the same file and, with elsewhere(), through a bare SQLite connection. The last test watches
 * the write-ahead log beside the store's file.
 */
#include "seedservice/store/CommitWatch.hpp"
#include "seedservice/store/Store.hpp"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>

using seedservice::Store;

class CommitStampTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int count = 0;
        // The process id keeps test programs running side by side apart, and the counter the tests
        // within one of them.
        m_dir = std::filesystem::temp_directory_path() /
            ("commit-stamp-test-" + std::to_string(getpid()) + "-" + std::to_string(count++));
        // An earlier process with the same id may have left its folder behind.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        auto opened = Store::open(file());
        ASSERT_TRUE(opened.ok()) << opened.error();
        m_store.emplace(std::move(opened.value()));
    }

    void TearDown() override
    {
        // The store is closed before its files are deleted.
        m_store.reset();
        std::filesystem::remove_all(m_dir);
    }

    std::filesystem::path file() const { return m_dir / "store.sqlite"; }
    Store& store() { return *m_store; }

    // What another process would do: a connection of its own, outside the store.
    void elsewhere(const std::string& sql)
    {
        // Without the create flag a wrong path fails instead of making a new, empty database.
        SQLite::Database db(file().string(), SQLite::OPEN_READWRITE);
        // Waits up to five seconds for a lock the store may hold, instead of failing at once.
        db.setBusyTimeout(5000);
        db.exec(sql);
    }

    std::filesystem::path m_dir;
    std::optional<Store> m_store;
};

TEST_F(CommitStampTest, TheStampMovesWithEveryCommitWhoeverMakesItAndWithNothingElse)
{
    struct Step {
        const char* name;
        std::function<void()> act;
        bool moves;
    };
    // Each step is compared with the stamp the one before it left, so the order counts: the
    // repeated read shows that a stamp stays put once a commit has moved it.
    const Step steps[] = {
        {"a read", [&] { ASSERT_TRUE(store().nickname("dev1").ok()); }, false},
        {"a commit through the store", [&] { ASSERT_TRUE(store().claimNickname("dev1", "Miner42").ok()); }, true},
        {"the same read again", [&] { ASSERT_TRUE(store().nickname("dev1").ok()); }, false},
        {"a commit from another connection",
         [&] { elsewhere("INSERT INTO news(header, news, date) VALUES('Update', 'More', '03 Dec 2026')"); }, true},
        {"a transaction rolled back", [&] { elsewhere("BEGIN; DELETE FROM news; ROLLBACK"); }, false},
        {"a commit through a second store on the same file",
         [&] {
             auto other = Store::open(file());
             ASSERT_TRUE(other.ok());
             ASSERT_TRUE(other.value().claimNickname("dev2", "Digger").ok());
         },
         true},
        {"the log copied back",
         [&] {
             // A checkpoint copies pages from the log into the database file but commits nothing,
             // so the stamp must stay the same. The passive kind does not wait for other
             // connections.
             SQLite::Database db(file().string(), SQLite::OPEN_READWRITE);
             sqlite3_wal_checkpoint_v2(db.getHandle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
         },
         false},
    };
    auto before = store().commitStamp();
    ASSERT_TRUE(before.has_value());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        auto after = store().commitStamp();
        ASSERT_TRUE(after.has_value());
        // Checks both directions: a commit that goes unnoticed fails, and so does a stamp that
        // moves without one.
        EXPECT_EQ(*after != *before, step.moves);
        before = after;
    }
}

TEST_F(CommitStampTest, AFileWithoutALogGivesNoStamp)
{
    const std::filesystem::path plain = m_dir / "plain.sqlite";
    {
        SQLite::Database db(plain.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // In this journal mode SQLite keeps no write-ahead log and no shared-memory file for the
        // watch to read.
        db.exec("PRAGMA journal_mode = DELETE; CREATE TABLE notes(name TEXT)");
    }
    seedservice::CommitWatch watch(plain);
    EXPECT_FALSE(watch.stamp().has_value());
    // Looking for a stamp must not create the shared-memory file either.
    EXPECT_FALSE(std::filesystem::exists(plain.string() + "-shm"));
}

TEST_F(CommitStampTest, AReadFindsWhatWasCommittedElsewhereJustBefore)
{
    // Each read is asked twice first, so the reader's connection holds its snapshot from one caller to
    // the next when the change lands.
    struct Step {
        const char* name;
        std::function<void()> write;
        std::optional<std::string> nickname;
    };
    const Step steps[] = {
        {"claimed from another connection",
         [&] {
             // The claim takes a row in each table, one found by device and one by nickname.
             elsewhere("INSERT INTO nicknames(udid, nickname) VALUES('dev1', 'Miner42');"
                       "INSERT INTO nickname_owners(nickname, udid) VALUES('Miner42', 'dev1')");
         },
         "Miner42"},
        {"deleted from another connection", [&] { elsewhere("DELETE FROM nicknames WHERE udid = 'dev1'"); },
         std::nullopt},
        {"claimed through a second store",
         [&] {
             auto other = Store::open(file());
             ASSERT_TRUE(other.ok());
             ASSERT_TRUE(other.value().claimNickname("dev1", "Digger").ok());
         },
         "Digger"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(store().nickname("dev1").ok());
        step.write();
        auto found = store().nickname("dev1");
        ASSERT_TRUE(found.ok()) << found.error();
        // An empty optional is a successful read of a device without a nickname, which is why ok()
        // is checked apart from it.
        EXPECT_EQ(found.value(), step.nickname);
    }
}

TEST_F(CommitStampTest, ASnapshotLeftIdleDoesNotKeepTheLogFromBeingCut)
{
    const std::filesystem::path log = file().string() + "-wal";
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(store().claimNickname("dev" + std::to_string(i), "Miner" + std::to_string(i)).ok());
    // The read's snapshot reaches into the log, and nothing is committed after it.
    ASSERT_TRUE(store().nickname("dev1").ok());
    // Makes sure that there is a log to cut; otherwise the wait below would end at once and prove
    // nothing.
    ASSERT_GT(std::filesystem::file_size(log), 0u);
    // Waited for, not timed: with the writes done and the reader idle, the log is emptied and cut.
    for (int waited = 0; waited < 400 && std::filesystem::file_size(log) > 0; ++waited)
        usleep(50'000);
    // The loop allows 400 waits of 50 ms, about 20 seconds. An ordinary checkpoint leaves the log
    // file at its length, so a size of zero means that it was truncated as well.
    EXPECT_EQ(std::filesystem::file_size(log), 0u);
}
