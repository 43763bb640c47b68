/*
 * Times how long three list screens take to open over a 200,000-row catalogue, and sets one of
 * them against the bare database work. It first writes a catalogue, local files and favourites
 * into a temporary folder, then starts an offline app on that folder and fills in the state by
 * hand. Each screen is built through the scene registry, put on the stage, drawn for one frame and
 * removed. For older versions the entry is also timed alone and divided by the time of two queries
 * run on a separate SQLite connection.
 */
#include "app/App.hpp"
#include "bench/support/OfflineApp.hpp"
#include "bench/support/RawQuery.hpp"
#include "bench/support/SeedTables.hpp"
#include "bench/support/Timing.hpp"
#include "data/FavouritesFile.hpp"
#include "data/ListQuery.hpp"
#include "data/LocalFiles.hpp"
#include "platform/engine/Engine.hpp"
#include "scenes/SceneRegistry.hpp"
#include "screens/categories.hpp"
#include "screens/favourites.hpp"
#include "screens/olderversions.hpp"
#include "state/SceneNames.hpp"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace wk;

constexpr int kRows = 200000;
constexpr int kFavourites = 500;
constexpr int kRuns = 21;

double medianMs(const std::function<void()>& work) { return wk::bench::medianMs(work, kRuns); }

void writeFavourites(const fs::path& documents)
{
    const char* platforms[] = {"PC", "iOS", "Xbox"};
    // The remainder of the id picks the platform: 1 gives iOS, 2 Xbox, 3 PC again, so 500
    // favourites split into 167 iOS, 167 Xbox and 166 PC.
    for (int id = 1; id <= kFavourites; ++id)
        addFavourite(documents,
                     {0, platforms[id % 3], std::to_string(id), "1.8",
                      "A favourite world with a title of some length, " + std::to_string(id),
                      "seed" + std::to_string(id * 7919)});
}

} // namespace

int main()
{
    // The process id in the name keeps two runs at the same time out of each other's folder.
    fs::path folder = fs::temp_directory_path() / ("wk-browsing-bench-" + std::to_string(::getpid()));
    fs::path documents = folder / "documents";
    fs::create_directories(documents);
    bench::writeLargeCatalogue(documents / "db.sqlite", kRows);
    createLocalFiles(documents);
    writeFavourites(documents);

    bench::OfflineApp offline(folder, documents);
    Engine& engine = offline.engine;
    App& app = *offline.app;
    AppState& state = app.state();
    state.versions["PC"].latest = {"1.8", "1.9"};
    state.numrows["PC"] = kRows;
    // Pictures on: the categories screen draws an icon on every row.
    state.stat = false;
    state.scene = kFeaturedScene;

    // The timed span covers building the screen, drawing it and taking it off the stage. Without
    // the removal, screens of earlier runs would pile up and be there for later frames.
    auto firstFrameMs = [&](SceneName scene) {
        std::unique_ptr<SceneModule> module = (*app.scenes().find(scene))();
        // The first entry loads fonts and pictures; the runs measure a warm app, as every later entry is.
        module->newScreen({});
        return medianMs([&] {
            auto& screen = engine.stage().insert(module->newScreen({}));
            engine.frame();
            engine.stage().remove(screen);
        });
    };
    double categoriesMs = firstFrameMs(kCategoriesScene);
    double favouritesMs = firstFrameMs(kFavouritesScene);
    std::printf("median of %d runs\n", kRuns);
    std::printf("  categories (PC, icons on): entry + first headless frame %.2f ms\n", categoriesMs);
    std::printf("  favourites (%d favourites): entry + first headless frame %.2f ms\n", kFavourites, favouritesMs);

    state.platform = "PC";
    std::unique_ptr<SceneModule> older = (*app.scenes().find(kOlderVersionsScene))();
    older->newScreen({});
    std::size_t rows = 0;
    // No frame is drawn here, so this is the entry alone, the part the raw queries can be compared
    // with.
    double olderMs = medianMs([&] {
        auto screen = older->newScreen({});
        rows = state.pageTable.size();
    });
    double olderFrameMs = firstFrameMs(kOlderVersionsScene);

    sqlite3* raw = nullptr;
    sqlite3_open_v2((documents / "db.sqlite").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    OlderFilter filter{state.versions["PC"].latest};
    NumberColumns numbers{.id = true, .votes = true, .favourited = true};
    // Both queries are built outside the timed work, so only running them counts. They use the
    // same platform and latest versions as the state above.
    auto ids = listQuery("PC", filter, "id DESC", ListColumns::Id, numbers);
    auto page = listQuery("PC", filter, "id DESC", ListColumns::Row, numbers);
    double queriesMs = medianMs([&] {
        bench::runQuery(raw, ids->sql, ids->values, false);
        bench::runQuery(raw, page->sql, page->values, true);
    });
    sqlite3_close(raw);
    // A ratio of 1.200 would mean an entry of 12 ms against 10 ms of raw queries.
    std::printf("  older versions (%d-row PC table, %zu listed): entry %.2f ms   raw listIds + listPage %.2f ms   "
                "ratio %.3f; entry + first frame %.2f ms\n",
                kRows, rows, olderMs, queriesMs, olderMs / queriesMs, olderFrameMs);
    fs::remove_all(folder);
    return 0;
}
