/*
 * Checks that backupStore() makes a whole copy of a store that is in use. The fixture keeps the
 * original open throughout, and one test writes to it from a second thread during the backup.
 * Copies are judged by opening them as stores and counting rows; failed backups by the files they
 * leave.
 */
#include "ServiceFixture.hpp"

#include "seedservice/store/StoreBackup.hpp"

#include <atomic>
#include <thread>

class BackupTest : public ServiceFixture {};

TEST_F(BackupTest, TheCopyHoldsEveryRowAndOpensAsAStore)
{
    ASSERT_TRUE(addPendingUpload());
    ASSERT_TRUE(store().addNews({0, "Hello", "First news", "03 Dec 2026"}).ok());
    auto done = seedservice::backupStore(dir() / "store.sqlite", dir() / "copy.sqlite");
    ASSERT_TRUE(done.ok()) << done.error();
    EXPECT_NE(done.value().find("copy.sqlite"), std::string::npos);
    auto copy = seedservice::Store::open(dir() / "copy.sqlite");
    ASSERT_TRUE(copy.ok()) << copy.error();
    EXPECT_EQ(copy.value().countSeeds("PC").value(), 2);
    EXPECT_EQ(copy.value().countSeeds("iOS").value(), 1);
    EXPECT_EQ(copy.value().waitingUploads().value().size(), 1u);
    EXPECT_EQ(copy.value().news().value().size(), 1u);
    EXPECT_EQ(copy.value().versions().value().size(), store().versions().value().size());
}

TEST_F(BackupTest, ACopyTakenWhileTheStoreIsWrittenIsWholeAndOfOneMoment)
{
    std::atomic<bool> stop = false;
    std::atomic<int> written = 0;
    std::thread writer([&] {
        while (!stop) {
            // Counts only the items that were really stored, and only after the call has returned.
            if (store().addNews({0, "News", "Text " + std::to_string(written), "03 Dec 2026"}).ok())
                ++written;
        }
    });
    // At least 20 items are stored before the backup starts, which gives the lower bound below.
    while (written < 20)
        std::this_thread::yield();
    auto done = seedservice::backupStore(dir() / "store.sqlite", dir() / "copy.sqlite");
    stop = true;
    // Joined before the first ASSERT: leaving the test with the thread still joinable would end
    // the whole program.
    writer.join();
    ASSERT_TRUE(done.ok()) << done.error();
    auto copy = seedservice::Store::open(dir() / "copy.sqlite");
    ASSERT_TRUE(copy.ok()) << copy.error();
    auto items = copy.value().news().value().size();
    // The copy must lie between the two counts: with 20 items before the backup and 35 at the end,
    // 20 to 35 are right.
    EXPECT_GE(items, 20u);
    EXPECT_LE(items, static_cast<std::size_t>(written.load()));
}

TEST_F(BackupTest, FailuresSaySoAndLeaveNoFileBehind)
{
    struct Case {
        const char* name;
        std::filesystem::path from;
        std::filesystem::path to;
    };
    for (const Case& c : {Case{"no store there", dir() / "missing" / "store.sqlite", dir() / "copy1.sqlite"},
                          Case{"no folder for the copy", dir() / "store.sqlite", dir() / "nowhere" / "copy2.sqlite"}}) {
        SCOPED_TRACE(c.name);
        auto done = seedservice::backupStore(c.from, c.to);
        EXPECT_FALSE(done.ok());
        EXPECT_FALSE(std::filesystem::exists(c.to));
    }
    // Temporary copies carry ".part-" in their names; none may remain in any folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir()))
        EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos) << entry.path();
    // A backup from a missing store must not create that store's folder.
    EXPECT_FALSE(std::filesystem::exists(dir() / "missing"));
}
