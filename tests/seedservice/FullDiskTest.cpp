/*
 * Checks that running out of disk space never leaves a half-written result or a false success.
 * Each test mounts a small disk over the folder being written, fills it, expects the failure to be
 * reported with the old state intact, and in most cases frees it to see the same work succeed.
 * Uploads, single files and catalogue exports are driven in process; the retry of a failed export
 * is watched in a separate service process.
 */
#include "ServiceFixture.hpp"
#include "ServiceProcess.hpp"
#include "SmallDisk.hpp"
#include "UploadRequests.hpp"

#include "seedservice/actions/AdminCommands.hpp"
#include "seedservice/actions/UploadIntake.hpp"
#include "seedservice/catalogue/CatalogueExport.hpp"
#include "seedservice/core/PartFile.hpp"

#include <sqlite3.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string contentOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The files under folder but the filler that makes its disk full.
std::vector<std::filesystem::path> writtenUnder(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().filename() != "filler")
            files.push_back(entry.path());
    }
    return files;
}

// "votes|stars" of a seed in a catalogue file, or empty when the file cannot be read.
std::string votesIn(const std::filesystem::path& file, int id)
{
    sqlite3* db = nullptr;
    std::string found;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        std::string sql = "SELECT votes || '|' || stars FROM PC WHERE id = " + std::to_string(id);
        // The text belongs to the statement and is gone once that is finalized, so it is copied
        // into found first. Finalizing a null statement does nothing, which covers a failed
        // prepare.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &query, nullptr) == SQLITE_OK && sqlite3_step(query) == SQLITE_ROW)
            found = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
        sqlite3_finalize(query);
    }
    // SQLite wants the handle closed even when opening failed, so this stands outside the branch.
    sqlite3_close(db);
    return found;
}

} // namespace

// Each case runs out of room for real, on a tmpfs of a few pages mounted over the folder written to.
class FullDiskTest : public ServiceFixture {};

TEST_F(FullDiskTest, AnUploadIsAnsweredOkOnlyOnceItsPicturesAreWholeOnDisk)
{
    SmallDisk disk(dir() / "pending");
    SKIP_WITHOUT(disk);
    const std::string body = bodyOf({fakeJpeg('a'), fakeJpeg('b')});
    disk.fill();
    EXPECT_EQ(post(uploadQuery("Full"), body).status, 503);
    // A 503 must leave neither a row nor a file, partial ones included, or the upload would wait
    // for approval without its pictures.
    EXPECT_FALSE(store().upload(1).value().has_value());
    EXPECT_EQ(writtenUnder(dir() / "pending"), std::vector<std::filesystem::path>{});

    disk.free();
    // The very same request again: had the failed attempt left a receipt, this would be answered
    // as a resend and nothing stored. The upload also gets id 1, so the failure used up no number.
    ASSERT_EQ(post(uploadQuery("Full"), body).status, 200);
    auto upload = store().upload(1).value();
    ASSERT_TRUE(upload.has_value());
    ASSERT_TRUE(seedservice::approveUpload(store(), dir(), 1).ok());
    for (int n = 1; n <= 2; ++n) {
        // The first four characters of the date name one folder and everything from the sixth on
        // the next; the character between them is dropped. Pictures are numbered from 1.
        std::string path = "/seeds/user_uploads/PC/1.8/" + upload->date.substr(0, 4) + "/" + upload->date.substr(5) +
            "/" + upload->filename + std::to_string(n) + ".jpg";
        auto served = router().handle({"GET", path, "", ""});
        EXPECT_EQ(served.status, 200) << path;
        EXPECT_TRUE(seedservice::looksLikeJpeg(served.body)) << path << " holds " << served.body.size() << " bytes";
    }
}

TEST_F(FullDiskTest, AFileThatDoesNotFitIsNeitherInPlaceNorLeftHalfWritten)
{
    SmallDisk disk(dir() / "small", 16 * 1024);
    SKIP_WITHOUT(disk);
    std::filesystem::path file = dir() / "small" / "picture.jpg";
    ASSERT_TRUE(seedservice::writeFileAtomically(file, "old picture").ok());
    struct Case {
        const char* name;
        std::size_t bytes;
        bool fits;
    };
    // The cases build on each other: the 300 bytes written first are the old content that both
    // failures must leave in place. 64 KiB cannot fit on a 16 KiB disk, while the single byte
    // fails only because the disk is filled beforehand.
    for (const Case& c : {Case{"a few bytes", 300, true}, Case{"more than the disk holds", 64 * 1024, false},
                          Case{"one byte into a full disk", 1, false}}) {
        if (c.bytes == 1)
            disk.fill();
        std::string bytes(c.bytes, 'p');
        std::string before = contentOf(file);
        EXPECT_EQ(seedservice::writeFileAtomically(file, bytes).ok(), c.fits) << c.name;
        EXPECT_EQ(contentOf(file), c.fits ? bytes : before) << c.name;
        // Finding just the picture itself shows that a failed write also removed its unfinished
        // file.
        EXPECT_EQ(writtenUnder(dir() / "small"), std::vector<std::filesystem::path>{file}) << c.name;
    }
}

TEST_F(FullDiskTest, AnExportThatCannotBeWrittenLeavesTheCatalogueBeforeItInPlace)
{
    SmallDisk disk(dir() / "snapshots");
    SKIP_WITHOUT(disk);
    ASSERT_TRUE(seedservice::exportCatalogue(store(), dir()).ok());
    std::string before = contentOf(dir() / "db.sqlite");
    // The vote makes the store differ from the exported file. Without it, a wrongly replaced
    // catalogue could look the same as the old one.
    ASSERT_EQ(get("rate=5&which=1&udid=dev1&platform=PC&version=1.8&prevScene=featured").body, "Vote counted");

    disk.fill();
    EXPECT_FALSE(seedservice::exportCatalogue(store(), dir()).ok());
    EXPECT_EQ(contentOf(dir() / "db.sqlite"), before);
    EXPECT_EQ(router().handle({"GET", "/db.sqlite", "", ""}).body, before);
    // Searches the whole service folder, as a leftover part could lie beside the catalogue as well
    // as on the small disk.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir()))
        EXPECT_FALSE(seedservice::isPartName(entry.path().filename().string())) << entry.path();

    disk.free();
    ASSERT_TRUE(seedservice::exportCatalogue(store(), dir()).ok());
    // One vote of five stars: the new export holds what the failed one could not write.
    EXPECT_EQ(votesIn(dir() / "db.sqlite", 1), "1|5");
}

TEST_F(FullDiskTest, AFailedExportIsTriedAgainUntilItSucceedsThoughNothingChanges)
{
    SmallDisk disk(dir() / "snapshots");
    SKIP_WITHOUT(disk);
    // The disk is full and the vote stored before the service starts, so its first export has to
    // fail. No change follows, so only a retry of its own can bring the catalogue up to date.
    disk.fill();
    ASSERT_EQ(get("rate=5&which=1&udid=dev1&platform=PC&version=1.8&prevScene=featured").body, "Vote counted");
    ServiceProcess service(dir(), ServiceProcess::Errors::Read);
    ASSERT_NE(service.port(), 0) << service.printed();
    ASSERT_TRUE(service.waitFor("catalogue export failed", std::chrono::seconds(10))) << service.printed();

    disk.free();
    bool exported = false;
    // Up to 200 waits of 50 ms, ten seconds in all. Until the file exists and can be read, votesIn
    // returns an empty string, which simply counts as not yet exported.
    for (int waited = 0; waited < 200 && !exported; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        exported = votesIn(dir() / "db.sqlite", 1) == "1|5";
    }
    EXPECT_TRUE(exported) << service.printed();
    EXPECT_EQ(service.stop(SIGTERM), 0);
}
