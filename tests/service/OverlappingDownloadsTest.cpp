// Database downloads that overlap over real sockets: each has a file of its own, the newest good copy
// wins, and neither spoils the other.

#include "service/Downloads.hpp"

#include "data/SeedDatabase.hpp"
#include "platform/core/TextFile.hpp"
#include "platform/net/CurlTransport.hpp"

#include "tests/data/CatalogueFile.hpp"
#include "tests/data/TestFolder.hpp"
#include "tests/net/LoopbackServer.hpp"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <atomic>

namespace wk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Builds a catalogue with the given number of PC rows and returns the bytes of its file. The row
// count is part of the file name, so calls with different counts can share a folder. Each seed is
// 2000 characters long, so 30 rows hold 60000 characters of seed text and 5 rows only 10000.
std::string catalogueOf(const fs::path& folder, int rows)
{
    fs::path file = folder / ("catalogue-" + std::to_string(rows) + ".sqlite");
    {
        // The connection lives in a scope of its own, so the database is closed before the file is
        // read back as bytes.
        SQLite::Database db(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        testing::createCatalogueTables(db);
        for (int i = 1; i <= rows; ++i)
            db.exec("INSERT INTO PC(id, seed) VALUES (" + std::to_string(i) + ", '" + std::string(2000, 's') + "')");
    }
    return readTextFile(file).value();
}

TEST(OverlappingDownloads, ALaterDownloadThatLandsFirstKeepsItsCopyAndNeitherIsLost)
{
    testing::TestFolder folder;
    const std::string older = catalogueOf(folder.path(), 5);
    const std::string newer = catalogueOf(folder.path(), 30);

    // The first request is answered slowly, half now and half later; the second at once.
    test::LoopbackServer server;
    // Atomic because the server's handler counts on its own thread while the test thread reads it.
    std::atomic<int> requests = 0;
    server.routes().Get("/db.sqlite", [&](const httplib::Request&, httplib::Response& res) {
        if (++requests == 1) {
            // The provider is called after this handler has returned, so it may only use what
            // outlives the handler, here older. It sends half at offset 0 and the rest after the
            // pause: 101 bytes would go out as 50 and then 51.
            res.set_content_provider(older.size(), "application/octet-stream",
                                     [&](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0)
                                             std::this_thread::sleep_for(400ms);
                                         std::size_t half = older.size() / 2;
                                         std::size_t count = offset == 0 ? half : older.size() - half;
                                         return sink.write(older.data() + offset, count);
                                     });
        } else {
            res.set_content(newer, "application/octet-stream");
        }
    });
    server.start();
    std::string base = server.url("/");

    CurlTransport transport;
    Owner owner;
    std::optional<DownloadOutcome> first;
    std::optional<DownloadOutcome> second;
    auto pollUntil = [&](const std::function<bool()>& done) {
        // Gives up after 10 seconds. The condition is asked once more on return, so a timeout
        // shows as false.
        for (auto end = std::chrono::steady_clock::now() + 10s; !done() && std::chrono::steady_clock::now() < end;) {
            transport.poll(0);
            std::this_thread::sleep_for(1ms);
        }
        return done();
    };
    downloadDatabase(transport, owner, base, folder.path(), 1, [&](DownloadOutcome o) { first = o; });
    // The second download must not start before the server has counted the first, or it could be
    // given the slow answer itself.
    ASSERT_TRUE(pollUntil([&] { return requests == 1; }));
    downloadDatabase(transport, owner, base, folder.path(), 2, [&](DownloadOutcome o) { second = o; });
    ASSERT_TRUE(pollUntil([&] { return first && second; }));

    EXPECT_EQ(second, DownloadOutcome::Replaced);
    EXPECT_EQ(first, DownloadOutcome::Unchanged) << "whole and sound, but older than the copy in place";
    auto db = SeedDatabase::open(folder.path() / "db.sqlite");
    ASSERT_TRUE(db.ok()) << db.error();
    EXPECT_EQ(db.value().countRows("PC"), 30);
    // The two source catalogues lie in this folder as well; they pass because their names do not
    // contain the searched text.
    for (const auto& entry : fs::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename().string().find(".download"), std::string::npos) << entry.path();
}

} // namespace
} // namespace wk
