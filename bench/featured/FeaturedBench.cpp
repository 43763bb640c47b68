#include "bench/support/SeedTables.hpp"
#include "bench/support/Timing.hpp"
#include "app/App.hpp"
#include "data/ListQuery.hpp"
#include "data/LocalFiles.hpp"
#include "data/Paging.hpp"
#include "data/SortOrder.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/net/InProcessTransport.hpp"
#include "platform/engine/makeRenderer.hpp"
#include "scenes/SceneRegistry.hpp"
#include "screens/featured.hpp"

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

void generate(const fs::path& file)
{
    SQLite::Database db(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    bench::createSeedTables(db, {"iOS", "Xbox"});
    const char* versions[] = {"1.7", "1.8", "1.9"};
    std::mt19937 random(3);
    SQLite::Transaction fill(db);
    SQLite::Statement insert(db, "INSERT INTO PC VALUES (?, ?, ?, 'someone', 'far away', ?, 2, ?, ?, ?, 'Caves', ?)");
    for (int id = 1; id <= kRows; ++id) {
        int votes = static_cast<int>(random() % 50);
        insert.bind(1, id);
        insert.bind(2, "seed" + std::to_string(random()));
        insert.bind(3, "A world with a long title, number " + std::to_string(id));
        insert.bind(4, "shot" + std::to_string(id));
        insert.bind(5, votes);
        insert.bind(6, votes * (1 + static_cast<int>(random() % 5)));
        insert.bind(7, versions[random() % 3]);
        insert.bind(8, static_cast<int>(random() % 1000));
        insert.exec();
        insert.reset();
    }
    fill.commit();
}

std::size_t runQuery(sqlite3* db, const std::string& sql, const std::vector<std::string>& values, bool paged)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, (paged ? sql + " LIMIT ? OFFSET ?" : sql).c_str(), -1, &statement, nullptr);
    int index = 1;
    for (const std::string& value : values)
        sqlite3_bind_text(statement, index++, value.c_str(), -1, SQLITE_TRANSIENT);
    if (paged) {
        sqlite3_bind_int64(statement, index++, Paging::kFirstPageLimit);
        sqlite3_bind_int64(statement, index, 0);
    }
    std::size_t rows = 0;
    std::vector<std::int64_t> ids;
    std::vector<std::string> texts;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        if (!paged) {
            ids.push_back(sqlite3_column_int64(statement, 0));
            continue;
        }
        // Every column of a page read, as the app reads them into its rows.
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            if (const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column)))
                texts.emplace_back(text);
        }
    }
    sqlite3_finalize(statement);
    return rows;
}

} // namespace

int main()
{
    fs::path folder = fs::temp_directory_path() / ("wk-featured-bench-" + std::to_string(::getpid()));
    fs::path documents = folder / "documents";
    fs::create_directories(documents);
    generate(documents / "db.sqlite");
    createLocalFiles(documents);
    // No rating prompt piles up over the runs.
    std::ofstream(documents / kHasRatedFile) << "true";

    Engine engine(EngineConfig{ClockMode::Virtual, DisplayConfig{}, AssetFolders{WORLDKEYS_RESOURCE_DIR, documents, folder}});
    engine.setRenderer(makeRenderer(RenderTarget::Headless, engine));
    // The background refresh is answered "not found", so the generated file stays in place.
    engine.setTransport(std::make_unique<InProcessTransport>([](const HttpRequest&) { return HttpResponse{404, {}, false}; }));

    AppOptions options;
    options.settings.serviceBaseUrl = "http://127.0.0.1:1/";
    options.folders = AppFolders{documents, folder, WORLDKEYS_RESOURCE_DIR};
    App app(engine, options);
    app.launch();
    registerFeatured(app.scenes(), app.context());
    AppState& state = app.state();
    state.versions["PC"].latest = {"1.8", "1.9"};
    state.numrows["PC"] = kRows;

    std::unique_ptr<SceneModule> module = (*app.scenes().find(kFeaturedScene))();
    auto enter = [&] { return module->newScreen({}); };
    // The first entry loads fonts and pictures; the runs measure a warm app, as every later entry is.
    enter();

    std::size_t rows = 0;
    double entryMs = medianMs([&] {
        auto screen = enter();
        rows = state.pageTable.size();
    });
    double frameMs = medianMs([&] {
        auto& screen = engine.stage().insert(enter());
        engine.frame();
        engine.stage().remove(screen);
    });

    sqlite3* raw = nullptr;
    sqlite3_open_v2((documents / "db.sqlite").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    std::printf("featured list entry, %d-row PC table, %zu rows listed; median of %d runs\n", kRows, rows, kRuns);
    for (const SortOrder& sort : kSortOrders) {
        state.order = std::string(sort.order);
        state.cat["PC"] = std::string(sort.entry);
        LatestFilter filter{state.versions["PC"].latest, {}};
        // The generated table declares its numbers as integers, so the app runs these very statements.
        NumberColumns numbers{.id = true, .votes = true, .favourited = true};
        auto ids = listQuery("PC", filter, sort.order, ListColumns::Id, numbers);
        auto page = listQuery("PC", filter, sort.order, ListColumns::Row, numbers);
        double queriesMs = medianMs([&] {
            runQuery(raw, ids->sql, ids->values, false);
            runQuery(raw, page->sql, page->values, true);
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
