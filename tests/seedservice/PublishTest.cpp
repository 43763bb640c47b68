// The folder a web server serves: what publishing writes, that it rewrites only what changed, and that the
// running service keeps it in step.

#include "ServerFixture.hpp"

#include "seedservice/catalogue/CatalogueExport.hpp"
#include "seedservice/catalogue/FilePublisher.hpp"

#include "data/CatalogueDelta.hpp"
#include "platform/core/Sha256.hpp"
#include "platform/core/TextFile.hpp"

#include <sys/stat.h>

#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string sha256Of(const fs::path& file)
{
    wk::Sha256 sum;
    // An unreadable file is hashed as empty text instead of stopping here, so the failure shows in
    // the comparison that uses the hash.
    sum.add(wk::readTextFile(file).value_or(""));
    return sum.hex();
}

// When each file was last written, to the nanosecond: what a web server's validators are made of.
std::map<std::string, long long> writeTimes(const fs::path& folder)
{
    std::map<std::string, long long> times;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // The word struct is needed because stat is also the name of the function called on the
        // next line.
        struct stat info {};
        // Seconds and nanoseconds join into one number: 2 s and 5 ns give 2000000005. Whole
        // seconds would miss a file rewritten within the same second.
        if (entry.is_regular_file() && stat(entry.path().c_str(), &info) == 0)
            times[fs::relative(entry.path(), folder).string()] =
                info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec;
    }
    return times;
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before they are compared
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

class PublishTest : public ServerTest {
protected:
    fs::path folder() const { return dir() / "public"; }

    void addSeed(const std::string& seed)
    {
        ASSERT_TRUE(
            store()
                .insertSeeds({{"PC", 0, seed, "A new one", "Flo", "At 1, 2, 3", seed, 0, 0, 0, "1.9", "Caves", 0}},
                             seedservice::UnknownVersions::Refuse)
                .ok());
    }
};

// Publishes three times: into a folder not yet filled, again with nothing changed, and once more
// after a new seed. The files' tag is the SHA-256 of the catalogue, which also names the gzip
// snapshot.
TEST_F(PublishTest, WritesWhatTheAddressesReadAndRewritesOnlyWhatChanged)
{
    auto first = seedservice::publishFiles(store(), dir(), folder());
    ASSERT_TRUE(first) << first.error();
    // Hashed after publishing, from the service's own copy, so the published files are compared
    // with their source and not with themselves.
    std::string firstTag = sha256Of(dir() / "db.sqlite");
    EXPECT_EQ(wk::readTextFile(folder() / "db.sqlite"), wk::readTextFile(dir() / "db.sqlite"));
    EXPECT_EQ(wk::readTextFile(folder() / "db.sqlite.sha256"), firstTag);
    EXPECT_EQ(wk::readTextFile(folder() / "db.sqlite.gz"), wk::readTextFile(seedservice::gzipCopyOf(dir(), firstTag)));
    EXPECT_EQ(namesIn(folder() / "snapshots"), std::vector<std::string>{firstTag + ".gz"});

    // Comparing the whole map of times catches a file that was added, removed or rewritten with
    // the same bytes; comparing contents would miss the last.
    auto times = writeTimes(folder());
    auto again = seedservice::publishFiles(store(), dir(), folder());
    ASSERT_TRUE(again) << again.error();
    EXPECT_TRUE(again.value().starts_with("catalogue already published")) << again.value();
    EXPECT_EQ(writeTimes(folder()), times) << "an unchanged catalogue leaves every file as it was";

    addSeed("mesa");
    ASSERT_TRUE(seedservice::publishFiles(store(), dir(), folder()));
    std::string nextTag = sha256Of(dir() / "db.sqlite");
    // Stops the test if the tags are equal, since the checks below need two different catalogues:
    // the old snapshot must be gone and the delta must lead from one to the other.
    ASSERT_NE(nextTag, firstTag);
    EXPECT_EQ(wk::readTextFile(folder() / "db.sqlite"), wk::readTextFile(dir() / "db.sqlite"));
    EXPECT_EQ(wk::readTextFile(folder() / "db.sqlite.sha256"), nextTag);
    EXPECT_EQ(namesIn(folder() / "snapshots"), std::vector<std::string>{nextTag + ".gz"})
        << "the gzip copies of earlier catalogues do not pile up";
    auto delta = wk::readTextFile(folder() / wk::catalogueDeltaPath(firstTag, nextTag));
    ASSERT_TRUE(delta) << "the delta from the first catalogue, under its content-addressed name";
    auto decoded = wk::decodeCatalogueDelta(*delta, 1 << 24);
    ASSERT_TRUE(decoded) << decoded.error();
    // The delta carries both tags inside as well, so its content is checked against the name it
    // was found under.
    EXPECT_EQ(decoded.value().base, firstTag);
    EXPECT_EQ(decoded.value().target, nextTag);
}

TEST_F(PublishTest, TheRunningServicePublishesEachExport)
{
    // Set before start(), which launches the server with these options.
    m_options.publishFolder = folder();
    start();
    addSeed("reef");
    // SQLite keeps short text uncompressed in its file, so the seed can be found in the raw bytes.
    // The tag must match as well, because the catalogue and its tag are separate files and a poll
    // may fall between the two writes.
    auto holdsTheNewSeed = [&] {
        auto bytes = wk::readTextFile(folder() / "db.sqlite");
        return bytes && bytes->find("reef") != std::string::npos &&
            wk::readTextFile(folder() / "db.sqlite.sha256") == sha256Of(folder() / "db.sqlite");
    };
    // Polls every 20 ms and stops as soon as the seed appears, so the 20 seconds are spent only on
    // failure. The steady clock keeps a change of system time from moving the deadline.
    for (auto deadline = std::chrono::steady_clock::now() + 20s;
         !holdsTheNewSeed() && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(20ms);
    // Asked once more after the loop, because the loop also ends when time runs out.
    EXPECT_TRUE(holdsTheNewSeed()) << "the new seed is published with its tag";
}

} // namespace
