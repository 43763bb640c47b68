/*
 * Measures how much time SeedDatabase adds to plain sqlite3 calls when it lists seeds, and how
 * long lookups in a large seen list take. A generated table of 200,000 rows is opened twice, once
 * through SeedDatabase and once as a raw read-only connection, and both run the same id query and
 * first page for each filter and sort order. Their row totals are compared, so a ratio between
 * unequal results is flagged in the output. The random generators have fixed seeds, which keeps
 * the data the same from run to run.
 */
#include "bench/support/SeedTables.hpp"
#include "bench/support/Timing.hpp"
#include "data/ListQuery.hpp"
#include "data/Paging.hpp"
#include "data/SeedDatabase.hpp"
#include "data/SeenList.hpp"
#include "data/SortOrder.hpp"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace wk;

constexpr int kRows = 200000;
constexpr int kRuns = 15;

double medianMs(const std::function<void()>& work) { return wk::bench::medianMs(work, kRuns); }

// Writes all rows in one transaction, since a commit for each row would make the setup very slow.
// Without the final commit the transaction would roll back and leave the table empty.
void generate(const fs::path& file)
{
    SQLite::Database db(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    bench::createSeedTables(db);
    const char* versions[] = {"1.7", "1.8", "1.9"};
    const char* categories[] = {"Caves", "Villages, Islands", "Waterfalls", "Floating mountains, Caves"};
    std::mt19937 random(7);
    SQLite::Transaction fill(db);
    // Ten parameters fill twelve columns, because the user and the picture count are literals. The
    // bind numbers therefore fall behind the column positions: parameter 4 is the fifth column,
    // and parameter 6 the eighth.
    SQLite::Statement insert(db, "INSERT INTO PC VALUES (?, ?, ?, 'someone', ?, ?, 3, ?, ?, ?, ?, ?)");
    for (int id = 1; id <= kRows; ++id) {
        int votes = static_cast<int>(random() % 200);
        insert.bind(1, id);
        insert.bind(2, "seed" + std::to_string(random()));
        insert.bind(3, "A seed with a title number " + std::to_string(id));
        insert.bind(4, std::string(200, 'd'));
        insert.bind(5, "shot" + std::to_string(id));
        insert.bind(6, votes);
        // Stars are a sum over the votes, from one to five for each: 10 votes give 10 to 50 stars.
        // No votes give 0 stars.
        insert.bind(7, votes == 0 ? 0 : votes + static_cast<int>(random() % static_cast<unsigned>(4 * votes + 1)));
        insert.bind(8, versions[random() % 3]);
        insert.bind(9, categories[random() % 4]);
        insert.bind(10, static_cast<int>(random() % 1000));
        insert.exec();
        // A statement that has been run must be reset before new values can be bound to it.
        insert.reset();
    }
    fill.commit();
}

// Copies the text, because sqlite3's pointer is valid only until the next step or finalize. A NULL
// column becomes an empty string. The byte count is asked for after the text, so it is the length
// of the UTF-8 form.
std::string textOf(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : std::string();
}

// The same two queries as listIds + the first listPage, through the C library with nothing around it.
std::size_t floorRun(sqlite3* db, const ListQuery& ids, const ListQuery& rows)
{
    std::size_t seen = 0;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, ids.sql.c_str(), -1, &statement, nullptr);
    // SQL parameters count from 1, the vector from 0.
    for (std::size_t i = 0; i < ids.values.size(); ++i)
        sqlite3_bind_text(statement, static_cast<int>(i + 1), ids.values[i].c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::int64_t> idList;
    while (sqlite3_step(statement) == SQLITE_ROW)
        idList.push_back(sqlite3_column_int64(statement, 0));
    // Finalized here because the same variable takes the second statement.
    sqlite3_finalize(statement);
    seen += idList.size();

    // The two added placeholders follow those of the query itself: with three filter values, the
    // limit is parameter 4 and the offset parameter 5.
    std::string paged = rows.sql + " LIMIT ? OFFSET ?";
    sqlite3_prepare_v2(db, paged.c_str(), -1, &statement, nullptr);
    int index = 1;
    for (const std::string& value : rows.values)
        sqlite3_bind_text(statement, index++, value.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(statement, index++, Paging::kFirstPageLimit);
    sqlite3_bind_int64(statement, index, 0);
    // Every column is copied into a SeedRow, so the floor includes the cost of building the rows
    // and not just of stepping through them.
    std::vector<SeedRow> page;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        SeedRow row;
        row.id = sqlite3_column_int64(statement, 0);
        row.seed = textOf(statement, 1);
        row.header = textOf(statement, 2);
        row.user = textOf(statement, 3);
        row.directions = textOf(statement, 4);
        row.filename = textOf(statement, 5);
        row.pictures = sqlite3_column_int(statement, 6);
        row.votes = sqlite3_column_int64(statement, 7);
        row.stars = sqlite3_column_int64(statement, 8);
        row.version = textOf(statement, 9);
        row.categories = textOf(statement, 10);
        row.favourited = sqlite3_column_int64(statement, 11);
        page.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    // Ids plus page rows, the same sum main makes from listIds and listPage, so the two can be
    // compared.
    return seen + page.size();
}

} // namespace

int main()
{
    // The process id keeps two benches running at once out of each other's folder.
    fs::path folder = fs::temp_directory_path() / ("wk-data-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::path file = folder / "db.sqlite";
    generate(file);

    auto opened = SeedDatabase::open(file);
    if (!opened.ok()) {
        std::printf("cannot open the generated database: %s\n", opened.error().c_str());
        return 1;
    }
    const SeedDatabase& db = opened.value();
    sqlite3* raw = nullptr;
    sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);

    struct Case {
        const char* name;
        ListFilter filter;
    };
    const Case cases[] = {
        {"latest versions", LatestFilter{{"1.8", "1.9"}, {}}},
        {"latest + Caves, Water", LatestFilter{{"1.8", "1.9"}, {"Caves", "Water"}}},
    };
    std::printf("%d rows; median of %d runs of listIds + first listPage (50 rows)\n", kRows, kRuns);
    for (const Case& c : cases) {
        for (const SortOrder& sort : kSortOrders) {
            std::size_t ours = 0;
            std::size_t floor = 0;
            double oursMs = medianMs([&] {
                ours = db.listIds("PC", c.filter, sort.order).size() +
                    db.listPage("PC", c.filter, sort.order, Paging::kFirstPageLimit, 0).size();
            });
            // The generated table declares its number columns INTEGER, as SeedDatabase finds at open.
            const NumberColumns numbers{true, true, true};
            // Both queries are built before the clock starts, so the sqlite3 time covers
            // preparing, binding and reading but not putting the SQL together.
            auto ids = listQuery("PC", c.filter, sort.order, ListColumns::Id, numbers);
            auto rows = listQuery("PC", c.filter, sort.order, ListColumns::Row, numbers);
            double floorMs = medianMs([&] { floor = floorRun(raw, *ids, *rows); });
            std::printf("  %-22s %-10s SeedDatabase %7.2f ms   sqlite3 %7.2f ms   ratio %.3f%s\n", c.name,
                        std::string(sort.entry).c_str(), oursMs, floorMs, oursMs / floorMs,
                        ours == floor ? "" : "   (row counts differ!)");
        }
    }
    sqlite3_close(raw);

    std::string seenList;
    std::mt19937 random(11);
    // An entry is at most 10 bytes long, so 1 MiB holds more than 100,000 of them. With numbers
    // drawn from 5 million, only about one of the 50 keys below can be expected in the list; the
    // others are misses.
    while (seenList.size() < 1024 * 1024)
        seenList += "." + std::to_string(random() % 5000000) + ".\n";
    std::vector<std::string> keys;
    for (int i = 0; i < 50; ++i)
        keys.push_back(std::to_string(random() % 5000000));
    int found = 0;
    double seenMs = medianMs([&] {
        // Reset in each run, so the printed count is that of one run and not the sum of all 15.
        found = 0;
        for (const std::string& key : keys)
            found += isSeen(seenList, key) ? 1 : 0;
    });
    std::printf("isSeen for 50 rows against a %zu-byte seen list: %.3f ms (%d seen)\n", seenList.size(), seenMs, found);

    fs::remove_all(folder);
    return 0;
}
