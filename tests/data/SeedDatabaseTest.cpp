/*
 * Writes small SQLite catalogues into a scratch folder and checks what SeedDatabase reads back
 * from them. The parameterised fixture runs its tests once with number columns declared INTEGER
 * and once with TEXT, so sorting and filtering may not depend on how numbers are stored. A test
 * hands its rows to build or openBuilt, which close the writing connection before SeedDatabase
 * opens the file, and then compares ids in their expected order. A second, plain fixture covers
 * files that are absent, empty, not a database, cut short or holding NULLs.
 */
#include "data/SeedDatabase.hpp"
#include "data/SortOrder.hpp"

#include "tests/data/CatalogueFile.hpp"
#include "tests/data/TestFolder.hpp"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <fstream>

namespace wk {
namespace {

// Decides both the declared type of the number columns and the type of the values bound to them.
enum class ColumnKind { Integer, Text };

// Order texts to pass to listIds and listPage. A text that equals none of the three falls back to
// newest first, as NewAndFavouritedOrdersCompareNumbers checks.
const std::string kNew(sortOrder(SortKey::New).order);
const std::string kRating(sortOrder(SortKey::Rating).order);
const std::string kFavourited(sortOrder(SortKey::Favourited).order);

// One row for the PC table. stars is the sum over all votes, not an average: 14 stars from 3 votes
// average 4.67.
struct Seed {
    int id;
    int votes;
    int stars;
    std::string version;
    std::string categories;
    int favourited = 0;
};

// Builds db.sqlite the way the service might: numbers as integers, or every column declared TEXT with
// the numbers stored as decimal text.
class SeedDatabaseTest : public ::testing::TestWithParam<ColumnKind> {
protected:
    // Returns the path only after the statements and the connection, all locals, have been
    // destroyed, so the caller opens a finished file that nobody else holds.
    std::filesystem::path build(const std::vector<Seed>& seeds,
                                const std::vector<std::tuple<std::string, std::string, int>>& versions)
    {
        auto file = folder.path() / "db.sqlite";
        SQLite::Database db(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        std::string number = GetParam() == ColumnKind::Integer ? "INTEGER" : "TEXT";
        // Rows go into PC only, but all three tables exist, so a lookup on iOS meets an empty
        // table rather than a missing one.
        for (const char* platform : {"PC", "iOS", "Xbox"}) {
            db.exec(std::string("CREATE TABLE \"") + platform + "\"(id " + number +
                    ", seed TEXT, header TEXT, user TEXT, directions TEXT, filename TEXT, pictures " + number +
                    ", votes " + number + ", stars " + number + ", version TEXT, categories TEXT, favourited " +
                    number + ")");
        }
        db.exec("CREATE TABLE Versions(platform TEXT, version TEXT, latest " + number + ")");
        // Commits all rows together. Leaving before commit would roll the inserts back, and the
        // file would hold only empty tables.
        SQLite::Transaction fill(db);
        // The values go in by position, so they must follow the column order of CREATE TABLE
        // above. Bind indexes count only the question marks: votes is the eighth column but
        // parameter 5, because user, directions and pictures are literals.
        SQLite::Statement insert(db, "INSERT INTO PC VALUES (?, ?, ?, 'someone', 'go north', ?, 2, ?, ?, ?, ?, ?)");
        for (const Seed& seed : seeds) {
            // Binds decimal text in the Text run, matching the declared column type.
            auto bindNumber = [&](int index, int value) {
                if (GetParam() == ColumnKind::Integer)
                    insert.bind(index, value);
                else
                    insert.bind(index, std::to_string(value));
            };
            bindNumber(1, seed.id);
            insert.bind(2, "seed" + std::to_string(seed.id));
            insert.bind(3, "Title " + std::to_string(seed.id));
            insert.bind(4, "shot" + std::to_string(seed.id));
            bindNumber(5, seed.votes);
            bindNumber(6, seed.stars);
            insert.bind(7, seed.version);
            insert.bind(8, seed.categories);
            bindNumber(9, seed.favourited);
            insert.exec();
            // SQLite takes new bindings only after a reset. The old bindings survive it, so each
            // pass sets all nine again.
            insert.reset();
        }
        SQLite::Statement version(db, "INSERT INTO Versions VALUES (?, ?, ?)");
        for (const auto& [platform, text, latest] : versions) {
            version.bind(1, platform);
            version.bind(2, text);
            if (GetParam() == ColumnKind::Integer)
                version.bind(3, latest);
            else
                version.bind(3, std::to_string(latest));
            version.exec();
            version.reset();
        }
        fill.commit();
        return file;
    }

    // Opens a catalogue whose only listed version is PC 1.8. It uses EXPECT_TRUE because gtest's
    // fatal assertions need a function that returns void.
    SeedDatabase openBuilt(const std::vector<Seed>& seeds)
    {
        auto db = SeedDatabase::open(build(seeds, {{"PC", "1.8", 1}}));
        EXPECT_TRUE(db.ok()) << (db.ok() ? "" : db.error());
        return std::move(db).value();
    }

    // Pads the categories to 29 entries with empty strings, so tests using it also check that
    // blank entries filter nothing. With no categories given, all 29 are blank and only the
    // versions 1.8 and 1.9 restrict the rows.
    static LatestFilter latest(std::vector<std::string> categories = {})
    {
        categories.resize(29);
        return {{"1.8", "1.9"}, categories};
    }

    // Belongs to the fixture, so it outlives the database a test body opens in it.
    testing::TestFolder folder;
};

// Only a latest of exactly 1 marks a version as current: iOS 0.9 carries 2 and counts as old.
// Table order is kept even where the platforms interleave, so 0.9 stays before 0.10.
TEST_P(SeedDatabaseTest, VersionsKeepTableOrderAndMarkCurrentOnes)
{
    auto db = SeedDatabase::open(
        build({}, {{"PC", "1.7", 0}, {"PC", "1.8", 1}, {"iOS", "0.9", 2}, {"PC", "1.9", 1}, {"iOS", "0.10", 1}}));
    ASSERT_TRUE(db.ok());
    VersionSummary summary = db.value().loadVersions();
    EXPECT_EQ(summary.versions["PC"].latest, (std::vector<std::string>{"1.8", "1.9"}));
    EXPECT_EQ(summary.allVersions["PC"], (std::vector<std::string>{"1.7", "1.8 (Current)", "1.9 (Current)"}));
    EXPECT_TRUE(summary.versions["iOS"].latest == std::vector<std::string>{"0.10"});
    EXPECT_EQ(summary.allVersions["iOS"], (std::vector<std::string>{"0.9", "0.10 (Current)"}));
    // Uses count because operator[] would insert the entry whose absence is being checked.
    EXPECT_EQ(summary.versions.count("Xbox"), 0u);
}

// The average is rounded to the nearest half, with quarters going up: 13 / 4 = 3.25 becomes 3.5.
// Seeds 5 and 3 both reach 4.5 and 10 votes beat 3; seeds 2, 7 and 6 share 4.0, where 100 votes
// beat 4. Seeds 2 and 7 tie fully and keep table order.
TEST_P(SeedDatabaseTest, RatingOrderRoundsToHalvesThenVotesAndPutsUnratedLast)
{
    SeedDatabase db = openBuilt({
        {1, 0, 0, "1.8", ""}, // no votes
        {2, 100, 420, "1.8", ""}, // 4.2 counts as 4.0
        {3, 3, 14, "1.8", ""}, // 4.67 counts as 4.5
        {4, 4, 13, "1.8", ""}, // 3.25 counts as 3.5
        {5, 10, 45, "1.8", ""}, // 4.5 with more votes than seed 3
        {6, 4, 15, "1.8", ""}, // 3.75 counts as 4.0, fewer votes than seed 2
        {7, 100, 420, "1.8", ""}, // ties with seed 2 on the whole order
    });
    EXPECT_EQ(db.listIds("PC", latest(), kRating), (std::vector<std::int64_t>{5, 3, 2, 7, 6, 4, 1}));
    // Three rows after skipping one: the full order 5, 3, 2, 7, 6 gives 3, 2, 7.
    auto page = db.listPage("PC", latest(), kRating, 3, 1);
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(page[0].id, 3);
    EXPECT_EQ(page[0].stars, 14);
    EXPECT_EQ(page[0].votes, 3);
    EXPECT_EQ(page[2].id, 7);
}

// The values are picked so that comparing text would fail: as text, descending, the ids would run
// 9, 50, 5, 100, 10, and 4 favourites would come before 30 and 200.
TEST_P(SeedDatabaseTest, NewAndFavouritedOrdersCompareNumbers)
{
    SeedDatabase db = openBuilt({{9, 0, 0, "1.8", "", 30},
                                 {10, 0, 0, "1.8", "", 4},
                                 {100, 0, 0, "1.8", "", 200},
                                 {50, 0, 0, "1.8", "", 4},
                                 {5, 0, 0, "1.8", "", 4}});
    EXPECT_EQ(db.listIds("PC", latest(), kNew), (std::vector<std::int64_t>{100, 50, 10, 9, 5}));
    // Rows that tie keep the table's own order, not the order of their ids.
    EXPECT_EQ(db.listIds("PC", latest(), kFavourited), (std::vector<std::int64_t>{100, 9, 10, 50, 5}));
    // An order text that is none of the three lists newest first and never reaches SQL.
    EXPECT_EQ(db.listIds("PC", latest(), "id; DROP TABLE PC"), (std::vector<std::int64_t>{100, 50, 10, 9, 5}));
    EXPECT_EQ(db.countRows("PC"), 5);
}

// A category matches anywhere in the column and ignores case, so Water finds Waterfalls and
// Mountains finds Floating mountains; one matching entry is enough. Versions must match exactly,
// which keeps 1.8.1 out of the 1.8 rows. Percent and underscore are plain characters here, not
// wildcards.
TEST_P(SeedDatabaseTest, CategoryAndVersionFilters)
{
    SeedDatabase db = openBuilt({
        {1, 0, 0, "1.7", "Caves"},
        {2, 0, 0, "1.8", "Islands"},
        {3, 0, 0, "1.9", "Waterfalls, Villages"},
        {4, 0, 0, "1.8", "Floating mountains"},
        {5, 0, 0, "1.8.1", "Caves"},
        {6, 0, 0, "1.8", "50% caves_"},
    });
    // ids are listed newest first, the order the query is given.
    struct Case {
        std::vector<std::string> categories;
        std::vector<std::int64_t> ids;
    };
    const Case cases[] = {
        {{}, {6, 4, 3, 2}}, {{"Caves", "", "Islands"}, {6, 2}}, {{"Water"}, {3}}, {{"Mountains"}, {4}}, {{"%"}, {6}},
        {{"s_"}, {6}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db.listIds("PC", latest(c.categories), kNew), c.ids) << ::testing::PrintToString(c.categories);

    // The older filter is the complement: whatever is not in the list, here 1.8.1 and 1.7.
    EXPECT_EQ(db.listIds("PC", OlderFilter{{"1.8", "1.9"}}, kNew), (std::vector<std::int64_t>{5, 1}));
    // With no current versions nothing matches; an empty list does not mean "no restriction".
    EXPECT_TRUE(db.listIds("PC", LatestFilter{{}, {}}, kNew).empty());
    EXPECT_TRUE(db.listPage("PC", LatestFilter{{}, {}}, kNew, 50, 0).empty());
}

// Id 112 ends in 12, so a match on part of the number would show up in the Text run.
TEST_P(SeedDatabaseTest, ReadSeedFindsOneRowByNumber)
{
    SeedDatabase db = openBuilt({{12, 2, 9, "1.8", "Caves"}, {112, 0, 0, "1.8", ""}});
    auto row = db.readSeed("PC", 12);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->seed, "seed12");
    EXPECT_EQ(row->header, "Title 12");
    EXPECT_EQ(row->user, "someone");
    EXPECT_EQ(row->directions, "go north");
    EXPECT_EQ(row->filename, "shot12");
    EXPECT_EQ(row->pictures, 2);
    EXPECT_EQ(row->stars, 9);
    EXPECT_EQ(row->version, "1.8");
    EXPECT_EQ(row->categories, "Caves");
    // An absent id and an empty table both give an empty result, not an error.
    EXPECT_FALSE(db.readSeed("PC", 13));
    EXPECT_FALSE(db.readSeed("iOS", 12));
}

// The generator names the two runs; without it gtest would number them 0 and 1. Test names may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Columns, SeedDatabaseTest, ::testing::Values(ColumnKind::Integer, ColumnKind::Text),
                         [](const auto& testCase) {
                             return testCase.param == ColumnKind::Integer ? "Integer" : "Text";
                         });

class SeedDatabaseFileTest : public ::testing::Test {
protected:
    testing::TestFolder folder;
};

// The same path goes through each state in turn, so every step relies on the file the previous one
// left.
TEST_F(SeedDatabaseFileTest, MissingEmptyForeignAndCutFilesAreRefused)
{
    auto file = folder.path() / "db.sqlite";
    auto missing = SeedDatabase::open(file);
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("missing"), std::string::npos);

    // Creates a file of zero bytes. SQLite itself accepts that as an empty database, so the
    // refusal has to come from SeedDatabase.
    std::ofstream(file).close();
    EXPECT_FALSE(SeedDatabase::open(file).ok());
    EXPECT_FALSE(SeedDatabase::verify(file).ok());

    std::ofstream(file) << "<html>Not found</html>" << std::string(200, ' ');
    EXPECT_FALSE(SeedDatabase::open(file).ok());

    {
        // Built under another name and closed at the end of the block, so the copy below takes a
        // complete file. 200 rows of over 100 bytes fill several pages, which gives the later cut
        // something to lose.
        SQLite::Database db(file.string() + ".good", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        testing::createCatalogueTables(db);
        SQLite::Transaction fill(db);
        for (int i = 0; i < 200; ++i)
            db.exec("INSERT INTO PC(id, seed) VALUES (" + std::to_string(i) + ", '" + std::string(100, 'x') + "')");
        fill.commit();
    }
    // The target still holds the HTML text, and copy_file fails on an existing file without this
    // option.
    std::filesystem::copy_file(file.string() + ".good", file, std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(SeedDatabase::verify(file).ok());
    ASSERT_TRUE(SeedDatabase::open(file).ok());
    EXPECT_EQ(SeedDatabase::open(file).value().countRows("PC"), 200);
    // A table that is not a platform key is never queried.
    EXPECT_EQ(SeedDatabase::open(file).value().countRows("PC\" ; --"), 0);

    // The first half keeps the SQLite signature, so checking the start of the file alone would not
    // notice the loss.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
    EXPECT_FALSE(SeedDatabase::verify(file).ok());
    EXPECT_FALSE(SeedDatabase::open(file).ok());
}

// Row 5 leaves most columns NULL, which must read as empty text and zero. Row 6 has stars but NULL
// votes, so it counts as unrated like row 5, and the two keep table order.
TEST_F(SeedDatabaseFileTest, NullsAndEmptyTablesReadAsNothing)
{
    auto file = folder.path() / "db.sqlite";
    {
        SQLite::Database db(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE PC(id, seed, header, user, directions, filename, pictures, votes, stars, version,"
                " categories, favourited)");
        // Copies the column names and, as PC is still empty here, no rows. It therefore has to
        // come before the inserts.
        db.exec("CREATE TABLE iOS AS SELECT * FROM PC");
        db.exec("CREATE TABLE Xbox AS SELECT * FROM PC");
        db.exec("CREATE TABLE Versions(platform, version, latest)");
        db.exec("INSERT INTO PC(id, version) VALUES (5, '1.8')");
        db.exec("INSERT INTO PC(id, version, votes, stars) VALUES (6, '1.8', NULL, 4)");
    }
    auto db = SeedDatabase::open(file);
    ASSERT_TRUE(db.ok());
    auto row = db.value().readSeed("PC", 5);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->seed, "");
    EXPECT_EQ(row->votes, 0);
    EXPECT_EQ(db.value().listIds("PC", LatestFilter{{"1.8"}, {"Caves"}}, kNew).size(), 0u);
    EXPECT_EQ(db.value().listIds("PC", LatestFilter{{"1.8"}, {}}, kRating), (std::vector<std::int64_t>{5, 6}));
    EXPECT_TRUE(db.value().listIds("iOS", LatestFilter{{"1.8"}, {}}, kNew).empty());
    EXPECT_TRUE(db.value().loadVersions().versions.empty());
}

} // namespace
} // namespace wk
