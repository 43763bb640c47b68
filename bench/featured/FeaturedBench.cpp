/*
 * Times entering the featured scene over a generated PC table of 200,000 rows. It measures an
 * entry alone and with one headless frame, then, for each sort order, an entry beside the bare
 * list queries on a separate connection. Both sides read the same database file and the same
 * latest versions, so the ratio shows what the app adds to SQLite's own work. The database and
 * local files are written before the app is built over them.
 */
#include "app/App.hpp"
#include "bench/support/OfflineApp.hpp"
#include "bench/support/RawQuery.hpp"
#include "bench/support/SeedTables.hpp"
#include "bench/support/Timing.hpp"
#include "data/ListQuery.hpp"
#include "data/LocalFiles.hpp"
#include "data/Paging.hpp"
#include "data/SortOrder.hpp"
#include "platform/engine/Engine.hpp"
#include "scenes/SceneRegistry.hpp"
#include "screens/featured.hpp"
#include "state/SceneNames.hpp"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace wk;

constexpr int kRows = 200000;
constexpr int kRuns = 21;

double medianMs(const std::function<void()>& work) { return wk::bench::medianMs(work, kRuns); }

} // namespace

int main()
{
    // The process id keeps two benches running at once out of each other's folders.
    fs::path folder = fs::temp_directory_path() / ("wk-featured-bench-" + std::to_string(::getpid()));
    fs::path documents = folder / "documents";
    fs::create_directories(documents);
    bench::writeLargeCatalogue(documents / "db.sqlite", kRows);
    createLocalFiles(documents);
    // No rating prompt piles up over the runs.
    std::ofstream(documents / kHasRatedFile) << "true";

    bench::OfflineApp offline(folder, documents);
    Engine& engine = offline.engine;
    App& app = *offline.app;
    registerFeatured(app.scenes(), app.context());
    AppState& state = app.state();
    state.versions["PC"].latest = {"1.8", "1.9"};
    state.numrows["PC"] = kRows;

    // The lookup result is dereferenced at once, so the scene has to be registered by this point.
    std::unique_ptr<SceneModule> module = (*app.scenes().find(kFeaturedScene))();
    auto enter = [&] { return module->newScreen({}); };
    // The first entry loads fonts and pictures; the runs measure a warm app, as every later entry is.
    enter();

    std::size_t rows = 0;
    double entryMs = medianMs([&] {
        auto screen = enter();
        rows = state.pageTable.size();
    });
    // The screen is removed in each run, so the stage doesn't grow and every frame draws a single
    // entry.
    double frameMs = medianMs([&] {
        auto& screen = engine.stage().insert(enter());
        engine.frame();
        engine.stage().remove(screen);
    });

    sqlite3* raw = nullptr;
    sqlite3_open_v2((documents / "db.sqlite").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    std::printf("featured list entry, %d-row PC table, %zu rows listed; median of %d runs\n", kRows, rows, kRuns);
    for (const SortOrder& sort : kSortOrders) {
        // Order and category are app state, not arguments of the entry, so they are set before the
        // timed entry below.
        state.order = std::string(sort.order);
        state.cat["PC"] = std::string(sort.entry);
        LatestFilter filter{state.versions["PC"].latest, {}};
        // The generated table declares its numbers as integers, so the app runs these very statements.
        NumberColumns numbers{.id = true, .votes = true, .favourited = true};
        // Both statements are built outside the timed work, so the raw figure covers running them
        // and not composing their SQL.
        auto ids = listQuery("PC", filter, sort.order, ListColumns::Id, numbers);
        auto page = listQuery("PC", filter, sort.order, ListColumns::Row, numbers);
        double queriesMs = medianMs([&] {
            bench::runQuery(raw, ids->sql, ids->values, false);
            bench::runQuery(raw, page->sql, page->values, true);
        });
        double sortedEntryMs = medianMs([&] { enter(); });
        std::printf("  %-10s entry %7.2f ms   raw listIds + listPage %7.2f ms   ratio %.3f\n",
                    std::string(sort.entry).c_str(), sortedEntryMs, queriesMs, sortedEntryMs / queriesMs);
    }
    std::printf("  newest first, entry alone %.2f ms; entry + first headless frame %.2f ms\n", entryMs, frameMs);
    sqlite3_close(raw);
    fs::remove_all(folder);
    return 0;
}
