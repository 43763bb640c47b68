/*
 * Measures how fast the user-uploads list answers and appears with a very large table behind it.
 * main makes a small demo catalogue, adds the uploads straight into the store's file, and times
 * the router by direct calls. It then puts the same router behind a real server, starts the live
 * app against it and taps between the featured and uploads scenes. The app runs on the real clock,
 * so its waits are part of the wall time and are subtracted afterwards.
 */
#include "bench/support/LiveApp.hpp"
#include "bench/support/Timing.hpp"

#include "app/App.hpp"
#include "platform/driver/Gestures.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/net/UrlEscape.hpp"
#include "scenes/stagehand.hpp"
#include "seedservice/catalogue/CatalogueExport.hpp"
#include "seedservice/demo/DemoCatalogue.hpp"
#include "seedservice/http/Router.hpp"
#include "seedservice/http/Server.hpp"
#include "seedservice/store/Store.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>
#include <string>
#include <vector>

// The user-uploads list against a real seed service on loopback holding 100,000 approved uploads per
// platform: from the tap on the switch to the first frame that shows the first 50 rows, less the list's
// 200 ms wait before it asks and the scene manager's safe delay; and the service's own answer time for the
// request with two categories at offset 0 and at offset 90,000.

namespace {

constexpr int kUploadsPerPlatform = 100000;
constexpr int kRuns = 7;
constexpr double kRequestDelayMs = 200;

// Writes through a second connection to the store's file, which must already hold the uploads
// table. All 300,000 rows go into one transaction, as a commit for each would take far longer.
void addUploads(const std::filesystem::path& storeFile)
{
    SQLite::Database db(storeFile.string(), SQLite::OPEN_READWRITE);
    SQLite::Transaction fill(db);
    SQLite::Statement insert(db,
                             "INSERT INTO uploads(platform, seed, user, directions, filename, header, pictures,"
                             " votes, stars, version, date, status, udid) VALUES (?, ?, 'someone', ?, ?, ?, 1,"
                             " ?, ?, ?, '2026-12-01', 'approved', 'bench')");
    // Chosen by n % 3, so a third of the rows mention a cave and a third a village. SQLite's LIKE
    // ignores ASCII case, so '%Cave%' finds "cave".
    const char* words[] = {"A deep cave under the hills", "A village by the river", "Open plains"};
    for (const char* platform : {"PC", "iOS", "Xbox"}) {
        std::string version = std::string(platform) == "PC" ? "1.9" : std::string(platform) == "iOS" ? "0.10" : "TU14";
        for (int n = 1; n <= kUploadsPerPlatform; ++n) {
            insert.bind(1, platform);
            insert.bind(2, "upload" + std::to_string(n));
            insert.bind(3, words[n % 3]);
            insert.bind(4, "up" + std::to_string(n));
            insert.bind(5, "An uploaded world, number " + std::to_string(n));
            insert.bind(6, n % 40);
            // Stars are the votes times 1 to 5, which keeps the average rating in that range:
            // upload 7 has 7 votes and 21 stars.
            insert.bind(7, (n % 40) * (1 + n % 5));
            insert.bind(8, version);
            insert.exec();
            insert.reset();
        }
    }
    fill.commit();
}

// Calls the router directly, so the figure holds no HTTP or network time. The median of 21 calls
// evens out single slow ones.
double answerMs(seedservice::Router& router, std::int64_t start)
{
    // Read as SQL, AND binds tighter than OR, so version 1.9 alone is enough to match. The PC
    // uploads added above all have it, so an offset of 90,000 still has rows after it.
    std::string fragment = "WHERE directions LIKE '%Cave%' OR directions LIKE '%Village%' AND version='1.8' OR "
                           "version='1.9' ORDER BY id DESC";
    seedservice::Request request{"GET",
                                 "/seedscript.php",
                                 "getUserUploads=Yes&platform=PC&sqlQuery=" + wk::escapeUrlValue(fragment) +
                                     "&start=" + std::to_string(start) + "&pop=50",
                                 {}};
    return wk::bench::medianMs([&] { router.handle(request); }, 21);
}

} // namespace

int main()
{
    auto data = wk::TemporaryFolder::create();
    auto documents = wk::TemporaryFolder::create();
    auto temporary = wk::TemporaryFolder::create();
    if (!data || !documents || !temporary)
        return 1;
    const auto storeFile = data.value().path() / "store.sqlite";
    auto store = seedservice::Store::open(storeFile);
    if (!store)
        return 1;
    seedservice::DemoOptions demo;
    demo.seedsPerPlatform = 200;
    demo.paintScreenshots = false;
    if (!seedservice::generateDemo(store.value(), data.value().path(), demo) ||
        !seedservice::exportCatalogue(store.value(), data.value().path()))
        return 1;
    // Done before the first timed request, so both offsets are measured over the full table.
    addUploads(storeFile);

    seedservice::Router router(store.value(), data.value().path());
    double firstMs = answerMs(router, 0);
    double lateMs = answerMs(router, 90000);
    // The ratio is late over first: 2 ms and 3 ms give 1.50. Near 1 means that a deep offset costs
    // little more than the first page.
    std::printf("service answer, two categories over %d uploads: offset 0 %.2f ms, offset 90000 %.2f ms, "
                "ratio %.2f (target within 2x)\n",
                kUploadsPerPlatform, firstMs, lateMs, lateMs / firstMs);

    seedservice::ServerOptions serverOptions;
    serverOptions.port = 0;
    serverOptions.logRequests = false;
    seedservice::Server server(router, serverOptions);
    if (!server.start())
        return 1;
    std::string service = "http://127.0.0.1:" + std::to_string(server.port()) + "/";

    wk::AppFolders folders{documents.value().path(), temporary.value().path(), wk::defaultResourceFolder()};
    // The constructor launches the app and begins its start-up sequence, so the server must be
    // running by now.
    wk::bench::LiveApp live(service, folders);
    if (!live.app)
        return 1;
    wk::Engine& engine = live.engine;
    wk::App& app = *live.app;
    auto& stagehand = app.stagehand();
    // Both conditions are needed: the scene must be the current one and its change must be over.
    auto settled = [&](wk::SceneName scene) {
        return stagehand.getCurrScene() == scene && !stagehand.isChangingScene();
    };
    if (!engine.runUntil([&] { return settled(wk::kFeaturedScene); }, 15000))
        return 1;

    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        // The condition never holds, so this just lets the app run for 300 ms between runs.
        engine.runUntil([] { return false; }, 300);
        auto tapped = std::chrono::steady_clock::now();
        wk::tapAt(engine, {190, 42});
        bool shown = engine.runUntil(
            [&] { return settled(wk::kUserUploadsScene) && app.state().pageTable.size() == 50; }, 10000);
        // The condition above sees the rows in the app's state; this frame draws them before the
        // time is taken.
        engine.frame();
        double ms = wk::bench::elapsedMs(tapped);
        if (!shown) {
            std::printf("run %d: the uploads did not show\n", run + 1);
            return 1;
        }
        // Leaves what the app and service themselves need: with a safe delay of 100 ms, 420 ms
        // measured would count as 120 ms.
        times.push_back(ms - kRequestDelayMs - stagehand.safeDelay());
        wk::tapAt(engine, {130, 42});
        engine.runUntil([&] { return settled(wk::kFeaturedScene); }, 5000);
    }
    // Must come before times.back() is read: percentile sorts the vector in place, which makes the
    // last element the maximum. Of seven runs the median is the fourth.
    double median = wk::bench::percentile(times, 0.5);
    std::printf("switch tap to the first frame of 50 uploads, less the %g ms wait and the %g ms safe delay, %d "
                "runs at 2x: p50 %.1f ms, max %.1f ms (target under 150 ms)\n",
                kRequestDelayMs, stagehand.safeDelay(), kRuns, median, times.back());
    server.stop();
    return 0;
}
