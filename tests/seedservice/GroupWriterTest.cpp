#include "seedservice/store/GroupWriter.hpp"
#include "seedservice/store/Checkpointer.hpp"
#include "seedservice/store/CommitWatch.hpp"
#include "seedservice/store/ReaderPool.hpp"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using seedservice::Connection;
using seedservice::GroupWriter;
using seedservice::Status;

class GroupWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int count = 0;
        m_file = std::filesystem::temp_directory_path() /
            ("group-writer-test-" + std::to_string(getpid()) + "-" + std::to_string(count++) + ".sqlite");
        std::filesystem::remove(m_file);
        m_writer = std::make_unique<GroupWriter>(m_file);
        ASSERT_TRUE(m_writer->run([](Connection& connection) {
            connection.db().exec("CREATE TABLE notes (name TEXT)");
            return true;
        }));
    }

    void TearDown() override
    {
        m_writer.reset();
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            std::filesystem::remove(m_file.string() + suffix);
    }

    static GroupWriter::Job insert(const std::string& name, bool keep = true)
    {
        return [name, keep](Connection& connection) {
            SQLite::Statement statement(connection.db(), "INSERT INTO notes (name) VALUES (?)");
            statement.bind(1, name);
            statement.exec();
            return keep;
        };
    }

    // What another connection, as another process would, finds in the file.
    std::vector<std::string> namesInTheFile() const
    {
        SQLite::Database db(m_file.string(), SQLite::OPEN_READONLY);
        SQLite::Statement query(db, "SELECT name FROM notes ORDER BY rowid");
        std::vector<std::string> names;
        while (query.executeStep())
            names.push_back(query.getColumn(0).getString());
        return names;
    }

    std::filesystem::path m_file;
    std::unique_ptr<GroupWriter> m_writer;
};

TEST_F(GroupWriterTest, ACallerIsAnsweredOnlyOnceItsChangeIsInTheFile)
{
    ASSERT_TRUE(m_writer->run(insert("waited")));
    EXPECT_EQ(namesInTheFile(), std::vector<std::string>{"waited"});

    std::promise<std::vector<std::string>> seenWhenTold;
    m_writer->submit(insert("submitted"), [&](const Status& committed) {
        seenWhenTold.set_value(committed ? namesInTheFile() : std::vector<std::string>{});
    });
    EXPECT_EQ(seenWhenTold.get_future().get(), (std::vector<std::string>{"waited", "submitted"}));
}

TEST_F(GroupWriterTest, ChangesQueuedMeanwhileAreCommittedTogetherAndAFailedOneAlone)
{
    // The first job holds the writer until the rest are queued, so they all make the next batch.
    std::promise<void> holding;
    std::promise<void> queued;
    std::shared_future<void> allQueued = queued.get_future().share();
    int commits = 0;
    m_writer->submit(
        [&commits, &holding, allQueued](Connection& connection) {
            sqlite3_commit_hook(
                connection.db().getHandle(),
                [](void* count) {
                    ++*static_cast<int*>(count);
                    return 0;
                },
                &commits);
            holding.set_value();
            allQueued.wait();
            return true;
        },
        [](const Status&) {});
    holding.get_future().wait();

    std::mutex mutex;
    std::condition_variable answered;
    std::vector<std::string> outcomes;
    auto note = [&](std::string name) {
        return [&, name](const Status& status) {
            std::lock_guard lock(mutex);
            outcomes.push_back(name + (status ? " stored" : " failed"));
            answered.notify_all();
        };
    };
    constexpr int kKept = 20;
    for (int i = 0; i < kKept; ++i)
        m_writer->submit(insert("kept" + std::to_string(i)), note("kept"));
    m_writer->submit(insert("undone", false), note("undone"));
    m_writer->submit([](Connection& connection) { return connection.db().exec("INSERT INTO missing VALUES (1)") > 0; },
                     note("broken"));
    queued.set_value();
    {
        std::unique_lock lock(mutex);
        answered.wait(lock, [&] { return outcomes.size() == kKept + 2; });
    }

    // The job that asked for its changes back is told they are stored: nothing of its own stood.
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), "kept stored"), kKept);
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), "undone stored"), 1);
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), "broken failed"), 1);
    EXPECT_EQ(commits, 2) << "the first job's batch, then one for all that were queued behind it";
    auto names = namesInTheFile();
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kKept));
    EXPECT_EQ(std::count(names.begin(), names.end(), "undone"), 0);
}

TEST_F(GroupWriterTest, TheLogIsCopiedBackAwayFromTheWriterAndCutOnceWritesPause)
{
    m_writer.reset();
    {
        SQLite::Database db(m_file.string(), SQLite::OPEN_READWRITE);
        db.exec("PRAGMA journal_mode = WAL");
    }
    m_writer = std::make_unique<GroupWriter>(m_file);
    const std::filesystem::path log = m_file.string() + "-wal";
    // A short burst, then well past a full log, one commit each: SQLite's own checkpoint would have run
    // inside one of those.
    int written = 0;
    for (int writes : {20, 1500}) {
        SCOPED_TRACE(std::to_string(writes) + " writes");
        for (int i = 0; i < writes; ++i, ++written)
            ASSERT_TRUE(m_writer->run(insert(std::string(3000, static_cast<char>('a' + i % 26)))));

        // Waited for, not timed: the writes are done, so the log is emptied and cut back to nothing.
        for (int waited = 0; waited < 400 && std::filesystem::file_size(log) > 0; ++waited)
            usleep(50'000);
        EXPECT_EQ(std::filesystem::file_size(log), 0u);
        EXPECT_EQ(namesInTheFile().size(), static_cast<std::size_t>(written));
        // What was copied back is in the database file itself, not only in the log.
        EXPECT_GT(std::filesystem::file_size(m_file), static_cast<std::uintmax_t>(written) * 3000);
    }
}

TEST_F(GroupWriterTest, UnderWritesThatNeverPauseTheLogStartsOverInsteadOfGrowing)
{
    m_writer.reset();
    {
        SQLite::Database db(m_file.string(), SQLite::OPEN_READWRITE);
        db.exec("PRAGMA journal_mode = WAL");
    }
    constexpr int kRestartPages = 2000;
    m_writer = std::make_unique<GroupWriter>(m_file, kRestartPages);
    const std::filesystem::path log = m_file.string() + "-wal";
    // Readers that never pause either, whose connections would hold their snapshots from one read to the
    // next while nothing is committed.
    seedservice::CommitWatch commits(m_file);
    seedservice::ReaderPool readers(m_file, &commits, kRestartPages);
    for (bool reading : {false, true}) {
        SCOPED_TRACE(reading ? "with readers" : "alone");
        std::atomic<bool> stop = false;
        std::vector<std::thread> readerThreads;
        for (int i = 0; reading && i < 4; ++i) {
            readerThreads.emplace_back([&] {
                while (!stop) {
                    auto lease = readers.acquire();
                    SQLite::Statement count((*lease).db(), "SELECT count(*) FROM notes");
                    count.executeStep();
                }
            });
        }
        // 16 pages a write, eight times the pages after which the log is started over, one commit each.
        constexpr int kWrites = 1000;
        constexpr std::uintmax_t kBytes = std::uintmax_t{kWrites} * 64 * 1024;
        std::uintmax_t longest = 0;
        for (int i = 0; i < kWrites; ++i) {
            ASSERT_TRUE(m_writer->run(insert(std::string(64 * 1024, static_cast<char>('a' + i % 26)))));
            longest = std::max(longest, std::filesystem::file_size(log));
        }
        stop = true;
        for (auto& thread : readerThreads)
            thread.join();
        // A log started over keeps its length and is written again from its beginning.
        EXPECT_LT(longest, kBytes / 2);
    }
    EXPECT_EQ(namesInTheFile().size(), static_cast<std::size_t>(2000));
}

TEST_F(GroupWriterTest, AReaderOnOldPagesHoldsTheLogButNeverTheWritesAndOnceItLetsGoTheLogStartsOver)
{
    m_writer.reset();
    {
        SQLite::Database db(m_file.string(), SQLite::OPEN_READWRITE);
        db.exec("PRAGMA journal_mode = WAL");
    }
    constexpr int kRestartPages = 500;
    m_writer = std::make_unique<GroupWriter>(m_file, kRestartPages);
    const std::filesystem::path log = m_file.string() + "-wal";
    const std::string row(64 * 1024, 'x');
    ASSERT_TRUE(m_writer->run(insert(row)));
    // A read left open on the log's first pages: none of what follows may be copied over them, and the
    // log cannot start over beneath it.
    SQLite::Database reader(m_file.string(), SQLite::OPEN_READONLY);
    reader.exec("BEGIN");
    EXPECT_EQ(reader.execAndGet("SELECT count(*) FROM notes").getInt(), 1);

    // 16 pages a write: well past twice the start-over length, where the writer tries it itself.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(m_writer->run(insert(row)));
    EXPECT_EQ(reader.execAndGet("SELECT count(*) FROM notes").getInt(), 1);
    std::uintmax_t pinned = std::filesystem::file_size(log);
    EXPECT_GT(pinned, std::uintmax_t{100} * 64 * 1024);

    reader.exec("COMMIT");
    // As much again: started over after the next write or two, the log is written from its beginning and
    // grows no longer.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(m_writer->run(insert(row)));
    EXPECT_LT(std::filesystem::file_size(log), pinned + std::uintmax_t{10} * 64 * 1024);
    EXPECT_EQ(namesInTheFile().size(), 201u);
}

TEST_F(GroupWriterTest, TheCheckpointerCopiesAllOfTheLogOnlyOnceNoReaderHoldsPartOfIt)
{
    m_writer.reset();
    SQLite::Database writer(m_file.string(), SQLite::OPEN_READWRITE);
    writer.exec("PRAGMA journal_mode = WAL");
    writer.exec("PRAGMA wal_autocheckpoint = 0");
    seedservice::Checkpointer checkpointer(m_file, 1'000'000);
    SQLite::Database reader(m_file.string(), SQLite::OPEN_READONLY);
    // Waited for as long as the copy takes, however slowly the disk syncs; never near this long.
    constexpr std::chrono::milliseconds kWait{60'000};
    writer.exec("INSERT INTO notes (name) VALUES ('first')");
    struct Case {
        const char* what;
        bool readerHolds;
        bool allCopied;
    } cases[] = {{"a reader on the first commit's pages", true, false}, {"no reader", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.readerHolds) {
            reader.exec("BEGIN");
            reader.execAndGet("SELECT count(*) FROM notes");
        }
        writer.exec("INSERT INTO notes (name) VALUES ('later')");
        EXPECT_EQ(checkpointer.copyAllWithin(kWait), c.allCopied);
        if (c.readerHolds)
            reader.exec("COMMIT");
    }
}
