/*
 * Checks the addresses and file names made for downloads, then downloads of the seed database and
 * of screenshots from a service that runs inside the test. The fixture's transport holds a request
 * until poll is called, so a test decides when the answer comes and what happens before it. Rows
 * tell the databases apart: the installed copy has 5 and the published one 30, so a count shows
 * whether a download replaced it. The remaining tests follow the flag that keeps a second refresh
 * from starting, and the files that a screenshot download leaves.
 */
#include "service/Downloads.hpp"

#include "data/SeedDatabase.hpp"
#include "platform/core/TextFile.hpp"
#include "platform/net/InProcessTransport.hpp"

#include "tests/data/CatalogueFile.hpp"
#include "tests/data/TestFolder.hpp"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <memory>

namespace wk {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBase = "http://seeds.test/";
// A fixed time, so the number after a= in the addresses can be compared as text.
constexpr std::int64_t kNow = 1700000000;

TEST(DownloadPaths, DatabaseAndScreenshotAddresses)
{
    EXPECT_EQ(databaseUrl(kBase, kNow), "http://seeds.test/db.sqlite?a=1700000000");

    const ScreenshotSource catalogue{ImageKind::Catalogue, "PC", "1.8", "bigcave", ""};
    EXPECT_EQ(screenshotPath(catalogue, 3), "seeds/PC/1.8/bigcave3.jpg");
    EXPECT_EQ(screenshotFileName(catalogue, 3), "PC-bigcave3.jpg");

    const ScreenshotSource upload{ImageKind::UserUpload, "iOS", "0.9", "sky", "2013-05-17 10:22:01"};
    // The upload's date is cut after the year: 2013 becomes a folder and "05-17 10:22:01", time
    // included, the next one.
    EXPECT_EQ(screenshotPath(upload, 12), "seeds/user_uploads/iOS/0.9/2013/05-17 10:22:01/sky12.jpg");
    // The U- in front keeps an upload from sharing a local file name with a catalogue picture of
    // the same platform and name.
    EXPECT_EQ(screenshotFileName(upload, 12), "U-iOS-sky12.jpg");

    using namespace std::string_literals;
    // The s suffix keeps the zero byte inside the last name; as a plain C string it would end
    // after the a.
    for (const std::string& filename : {"../../etc/passwd"s, "a/b"s, "a\\b"s, "..x"s, "a\0b"s}) {
        const ScreenshotSource unsafe{ImageKind::Catalogue, "PC", "1.8", filename, ""};
        EXPECT_FALSE(screenshotPath(unsafe, 1)) << filename;
        EXPECT_FALSE(screenshotFileName(unsafe, 1)) << filename;
    }
    EXPECT_EQ(localScreenshotName("U-", "Xbox", "cave2"), "U-Xbox-cave2.jpg");
    // The platform is part of the file name too, so it is held to the same rule.
    EXPECT_FALSE(screenshotFileName({ImageKind::Catalogue, "../PC", "1.8", "x", ""}, 1));
}

// A service that publishes a seed database of `rows` PC rows and one screenshot.
class DownloadsTest : public ::testing::Test {
protected:
    // The handler reads published when a request is answered, not when it is set up, so a test can
    // change the served file later. Of the screenshots just cave1.jpg exists; other addresses get
    // an HTML page with 404.
    DownloadsTest()
        : transport([this](const HttpRequest& request) {
            if (request.url.find("/db.sqlite?") != std::string::npos)
                return HttpResponse{200, published, false};
            if (request.url.find("/seeds/PC/1.8/cave1.jpg?") != std::string::npos)
                return HttpResponse{200, "\xff\xd8 jpeg", false};
            return HttpResponse{404, "<html>Not found</html>", false};
        })
    {
        published = databaseBytes(30);
        fs::path previous = folder.path() / "previous.sqlite";
        replaceTextFile(previous, databaseBytes(5));
        fs::copy_file(previous, folder.path() / "db.sqlite");
    }

    std::string databaseBytes(int rows)
    {
        fs::path file = folder.path() / ("build-" + std::to_string(rows) + ".sqlite");
        // A test may ask for the same number of rows again, and creating the tables in the old
        // file would fail.
        fs::remove(file);
        {
            // The block closes the database before its file is read as bytes, so the finished file
            // is what gets read.
            SQLite::Database db(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            testing::createCatalogueTables(db);
            SQLite::Transaction fill(db);
            // Seeds of 300 letters give the file some size: 30 rows hold 9000 bytes of seed text.
            for (int i = 1; i <= rows; ++i)
                db.exec("INSERT INTO PC(id, seed) VALUES (" + std::to_string(i) + ", '" + std::string(300, 's') + "')");
            fill.commit();
        }
        return readTextFile(file).value();
    }

    std::int64_t installedRows()
    {
        // A file that does not open gives -1, which no row count can equal.
        auto db = SeedDatabase::open(folder.path() / "db.sqlite");
        return db.ok() ? db.value().countRows("PC") : -1;
    }

    std::optional<DownloadOutcome> download()
    {
        std::optional<DownloadOutcome> outcome;
        // The callback writes to a local variable, so the answer has to come within the one poll
        // below. Without an answer the outcome stays empty and equals none of the expected values.
        downloadDatabase(transport, owner, kBase, folder.path(), kNow, [&](DownloadOutcome o) { outcome = o; });
        transport.poll(now += 1000);
        return outcome;
    }

    // Members are destroyed from the last to the first, so the owner goes before the transport,
    // and the transport before the bytes its handler reads and the folder.
    testing::TestFolder folder;
    std::string published;
    InProcessTransport transport;
    Owner owner;
    double now = 0;
};

TEST_F(DownloadsTest, AGoodDatabaseReplacesThePreviousCopy)
{
    EXPECT_EQ(download(), DownloadOutcome::Replaced);
    EXPECT_EQ(installedRows(), 30);
    EXPECT_EQ(transport.sent().back().url, "http://seeds.test/db.sqlite?a=1700000000");
    // The new file is written under this name first; after a good download it must be gone.
    EXPECT_FALSE(fs::exists(folder.path() / "db.sqlite.download"));
}

TEST_F(DownloadsTest, AFailedOrDamagedDownloadKeepsThePreviousDatabase)
{
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        DownloadOutcome outcome;
    };
    // Only the case without a connection gives NoAnswer. An answer that is no use, even an error
    // page sent with 200, gives KeptPrevious.
    const Case cases[] = {
        {"404", [&] { transport.setStatus(404); }, DownloadOutcome::KeptPrevious},
        {"cut off", [&] { transport.damage(InProcessTransport::Damage::CutInHalf); }, DownloadOutcome::KeptPrevious},
        {"no connection", [&] { transport.fail(); }, DownloadOutcome::NoAnswer},
        {"error page with 200", [&] { published = "<html>Server busy</html>"; }, DownloadOutcome::KeptPrevious},
    };
    for (const Case& c : cases) {
        // Undoes the case before: the switches are cleared and a good database is published again,
        // so one fault acts at a time.
        transport.clearSwitches();
        published = databaseBytes(30);
        c.breakIt();
        EXPECT_EQ(download(), c.outcome) << c.name;
        EXPECT_EQ(installedRows(), 5) << c.name;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            EXPECT_EQ(entry.path().string().find(".download"), std::string::npos) << c.name;
    }
}

TEST_F(DownloadsTest, OnlyOneListRefreshRunsAtATime)
{
    bool isDownloading = false;
    int done = 0;
    EXPECT_TRUE(startDatabaseDownload(transport, owner, kBase, folder.path(), kNow, isDownloading,
                                      [&](DownloadOutcome) { ++done; }));
    EXPECT_TRUE(isDownloading);
    // The flag is still set, so this call is refused and sends nothing, which the count of one
    // waiting request confirms.
    EXPECT_FALSE(startDatabaseDownload(transport, owner, kBase, folder.path(), kNow, isDownloading));
    EXPECT_EQ(transport.pendingCount(), 1u);
    transport.poll(1000);
    EXPECT_FALSE(isDownloading);
    EXPECT_EQ(done, 1);

    // Holding a tagged catalogue now, the download asks for the current tag first, then the whole file.
    transport.setStatus(500);
    EXPECT_TRUE(startDatabaseDownload(transport, owner, kBase, folder.path(), kNow, isDownloading));
    // More than one request may be needed before the refresh gives up, so time moves on in steps;
    // the bound at 10000 makes a stuck flag fail the check below instead of looping forever.
    for (double at = 2000; isDownloading && at < 10000; at += 1000)
        transport.poll(at);
    EXPECT_FALSE(isDownloading);

    // The screen that started it goes away before the answer: the flag does not stay set.
    auto screen = std::make_unique<Owner>();
    EXPECT_TRUE(startDatabaseDownload(transport, *screen, kBase, folder.path(), kNow, isDownloading));
    // Destroying the owner drops its waiting request and clears the flag; otherwise no later
    // refresh could start.
    screen.reset();
    EXPECT_FALSE(isDownloading);
    EXPECT_EQ(transport.pendingCount(), 0u);
}

TEST_F(DownloadsTest, AScreenshotAnsweredWithAnErrorLeavesNoFile)
{
    std::vector<int> statuses;
    auto record = [&](const HttpResponse& r) { statuses.push_back(r.status); };
    const ScreenshotSource cave{ImageKind::Catalogue, "PC", "1.8", "cave", ""};
    ASSERT_TRUE(downloadScreenshot(transport, owner, kBase, folder.path(), cave, 1, kNow, record));
    ASSERT_TRUE(downloadScreenshot(transport, owner, kBase, folder.path(), cave, 2, kNow, record));
    // A name that leads out of the folder is refused before a request is made, so two requests are
    // waiting and not three.
    EXPECT_FALSE(downloadScreenshot(transport, owner, kBase, folder.path(),
                                    {ImageKind::Catalogue, "PC", "1.8", "../cave", ""}, 1, kNow, record));
    EXPECT_EQ(transport.pendingCount(), 2u);
    transport.poll(1000);
    // The callback hears of the 404 as well as the 200, in the order the requests were sent.
    EXPECT_EQ(statuses, (std::vector<int>{200, 404}));
    EXPECT_EQ(readTextFile(folder.path() / "PC-cave1.jpg"), "\xff\xd8 jpeg");
    EXPECT_FALSE(fs::exists(folder.path() / "PC-cave2.jpg"));
    // Neither the picture nor its .part file may remain, or the error page could later pass for a
    // picture.
    EXPECT_FALSE(fs::exists(folder.path() / "PC-cave2.jpg.part"));
}

} // namespace
} // namespace wk
