// A sound SQLite file is not yet a seed catalogue: what the app refuses before it ever reads a row.

#include "data/SeedDatabase.hpp"

#include "tests/data/CatalogueFile.hpp"
#include "tests/data/TestFolder.hpp"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace wk {
namespace {

struct SchemaCase {
    const char* name;
    // Run on a file that already holds the four catalogue tables, empty.
    const char* change;
    const char* reason; // part of the refusal
};

TEST(SeedDatabaseSchema, OnlyRealTablesWithTheColumnsTheAppReadsAreAccepted)
{
    testing::TestFolder folder;
    const SchemaCase cases[] = {
        {"whole", "", nullptr},
        {"extra tables and columns", "CREATE TABLE Skins(x); ALTER TABLE PC ADD COLUMN extra TEXT", nullptr},
        {"no Xbox table", "DROP TABLE Xbox", "no table Xbox"},
        {"no header column", "ALTER TABLE iOS DROP COLUMN header", "no column header"},
        {"no latest column", "ALTER TABLE Versions DROP COLUMN latest", "no column latest"},
        {"a platform that is a view", "DROP TABLE PC; CREATE VIEW PC AS SELECT * FROM iOS", "view PC"},
        {"a trigger", "CREATE TRIGGER t AFTER INSERT ON PC BEGIN SELECT 1; END", "trigger t"},
        {"a virtual table", "DROP TABLE Versions; CREATE VIRTUAL TABLE Versions USING fts5(platform, version, latest)",
         "not a plain table"},
    };
    for (const auto& c : cases) {
        auto file = folder.path() / (std::string(c.name) + ".sqlite");
        {
            SQLite::Database db(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            testing::createCatalogueTables(db);
            db.exec(c.change);
        }
        Status verified = SeedDatabase::verify(file);
        auto opened = SeedDatabase::open(file);
        if (!c.reason) {
            EXPECT_TRUE(verified.ok()) << c.name << ": " << verified.error();
            EXPECT_TRUE(opened.ok()) << c.name;
            continue;
        }
        EXPECT_FALSE(opened.ok()) << c.name;
        ASSERT_FALSE(verified.ok()) << c.name;
        EXPECT_NE(verified.error().find(c.reason), std::string::npos) << c.name << ": " << verified.error();
    }
}

} // namespace
} // namespace wk
