// A search read a few rows at a time, as the screen reads a large result over several frames, finds what one
// read of everything finds, in the same order, wherever the reads stop.

#include "data/SearchIndex.hpp"
#include "state/AppFolders.hpp"
#include "tests/data/CatalogueFile.hpp"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace wk {
namespace {

// Seeds 1 to 40: "river<id>" for every third, a title of "River <id>" for the even ones, "by the river" in the
// description of every fifth.
void writeCatalogue(const std::filesystem::path& file)
{
    SQLite::Database db(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    testing::createCatalogueTables(db);
    SQLite::Statement insert(db,
                             "INSERT INTO PC(id, seed, header, user, directions, filename, pictures, votes,"
                             " stars, version, categories, favourited) VALUES(?, ?, ?, 'tester', ?, 'f', 0, 0,"
                             " 0, '1.8', 'Caves', 0)");
    for (int id = 1; id <= 40; ++id) {
        insert.bind(1, id);
        insert.bind(2, (id % 3 == 0 ? "river" : "hill") + std::to_string(id));
        insert.bind(3, (id % 2 == 0 ? "River " : "Mountain ") + std::to_string(id));
        insert.bind(4, id % 5 == 0 ? "by the river" : "up the hill");
        insert.exec();
        insert.reset();
    }
}

// Best first, then newest: the seed strings, the titles, then the descriptions, each seed once.
std::vector<std::int64_t> expectedForRiver()
{
    std::vector<std::int64_t> ids;
    for (int id = 40; id >= 1; --id)
        if (id % 3 == 0)
            ids.push_back(id);
    for (int id = 40; id >= 1; --id)
        if (id % 2 == 0 && id % 3 != 0)
            ids.push_back(id);
    for (int id = 40; id >= 1; --id)
        if (id % 5 == 0 && id % 2 != 0 && id % 3 != 0)
            ids.push_back(id);
    return ids;
}

TEST(SearchRun, ReadingAFewRowsAtATimeFindsTheSameMatchesInTheSameOrder)
{
    auto folder = TemporaryFolder::create();
    ASSERT_TRUE(folder);
    auto catalogue = folder.value().path() / "db.sqlite";
    auto index = folder.value().path() / "search.sqlite";
    writeCatalogue(catalogue);
    std::atomic<bool> never{false};
    ASSERT_TRUE(buildSearchIndex(catalogue, index, "stamp", never));
    auto search = SeedSearch::open(index, SeedSearch::Source::Index);
    ASSERT_TRUE(search);

    for (std::size_t step : {std::size_t{1}, std::size_t{2}, std::size_t{7}, SIZE_MAX}) {
        SCOPED_TRACE(step);
        SearchRun run = search.value().start("PC", parseSearch("river"));
        int reads = 0;
        while (!run.read(step))
            ++reads;
        EXPECT_EQ(run.ids(), expectedForRiver());
        if (step == 1) {
            EXPECT_GT(reads, 20) << "one row a read";
        }
    }

    // Reading stops as soon as enough are known, and goes on from there.
    SearchRun run = search.value().start("PC", parseSearch("river"));
    EXPECT_FALSE(run.read(SIZE_MAX, 5));
    EXPECT_EQ(run.ids().size(), 5u);
    EXPECT_TRUE(run.read(SIZE_MAX));
    EXPECT_EQ(run.ids(), expectedForRiver());
}

} // namespace
} // namespace wk
