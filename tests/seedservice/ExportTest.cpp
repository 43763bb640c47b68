/*
 * Checks the catalogue file that exportCatalogue writes and the router serves. One test opens the
 * file with plain SQLite, apart from the service's own classes, and looks for exactly the public
 * tables and rows and no private data. The others check that a request creates a missing file, and
 * that exporting again replaces files only when the catalogue has changed.
 */
#include "ServiceFixture.hpp"

#include "seedservice/catalogue/CatalogueExport.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace {

// Rows of a query on a plain SQLite connection, each row its columns joined by '|'.
std::vector<std::string> rows(sqlite3* db, const std::string& sql)
{
    std::vector<std::string> result;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    // A failed prepare leaves the statement null: the loop is skipped, sqlite3_finalize does
    // nothing with null, and the caller gets an empty list next to the recorded failure.
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            const unsigned char* text = sqlite3_column_text(statement, i);
            // SQLite gives a null pointer for an SQL NULL, which a std::string cannot be built
            // from. The text is copied because the pointer only lasts until the next step.
            row += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
        result.push_back(row);
    }
    sqlite3_finalize(statement);
    return result;
}

} // namespace

class ExportTest : public ServiceFixture {};

TEST_F(ExportTest, SnapshotHoldsExactlyTheCatalogueAsStored)
{
    // Puts something private and something public into the store: the token must not reach the
    // export, while the vote has to show in row 1 as 1 vote and 5 stars.
    ASSERT_TRUE(store().registerDevice("dev1", "secret-push-token").ok());
    ASSERT_EQ(get("rate=5&which=1&udid=dev1&platform=PC&version=1.8&prevScene=featured").body, "Vote counted");
    ASSERT_TRUE(seedservice::exportCatalogue(store(), dir()).ok());

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir() / "db.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // The names sort by byte, capitals first, which puts iOS last. A fifth table, such as one of
    // devices, would fail here.
    EXPECT_EQ(rows(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
              (std::vector<std::string>{"PC", "Versions", "Xbox", "iOS"}));
    EXPECT_EQ(rows(db, "SELECT name FROM pragma_table_info('PC')"),
              (std::vector<std::string>{"id", "seed", "header", "user", "directions", "filename", "pictures", "votes",
                                        "stars", "version", "categories", "favourited"}));
    EXPECT_EQ(rows(db, "SELECT platform, version, latest FROM Versions"),
              (std::vector<std::string>{"PC|1.7|0", "PC|1.8|1", "PC|1.9|1", "iOS|0.10|1"}));
    EXPECT_EQ(
        rows(db, "SELECT * FROM PC ORDER BY id"),
        (std::vector<std::string>{"1|Glacier|Ice spikes|Ann|Spikes at 10, 64, -20|glacier|2|1|5|1.8|Ice, Snow|0",
                                  "2|Harbour|An island port|Bo|Village at 0, 70, 0|harbour|1|4|14|1.7|Islands|3"}));
    EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM iOS"), (std::vector<std::string>{"1"}));
    // In this mode the database is complete in one file, with no -wal file that would have to be
    // downloaded along with it.
    EXPECT_EQ(rows(db, "PRAGMA journal_mode"), (std::vector<std::string>{"delete"}));
    sqlite3_close(db);

    // Searches the raw bytes because deleted data can stay in a database's unused pages, where no
    // query would find it.
    std::ifstream in(dir() / "db.sqlite", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str().find("secret-push-token"), std::string::npos);
    EXPECT_EQ(router().handle({"GET", "/db.sqlite", "a=1700000000", ""}).body, bytes.str());
    // Unfinished files carry .part in their names, so none may be left once the export has
    // returned.
    for (const auto& entry : std::filesystem::directory_iterator(dir()))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
}

TEST_F(ExportTest, CatalogueFileIsWrittenOnFirstRequestWhenMissing)
{
    ASSERT_FALSE(std::filesystem::exists(dir() / "db.sqlite"));
    auto answer = router().handle({"GET", "/db.sqlite", "", ""});
    EXPECT_EQ(answer.status, 200);
    // An SQLite file starts with these 15 characters and a zero byte, which is left out of the
    // comparison.
    EXPECT_EQ(answer.body.substr(0, 15), "SQLite format 3");
}

TEST_F(ExportTest, AnUnchangedCatalogueKeepsItsFilesAndAChangedOneReplacesThem)
{
    // Tells whether a file was replaced even if its bytes are equal: a new file moved into place
    // has another inode, while an untouched one keeps its own. A missing file gives 0.
    auto inode = [](const std::filesystem::path& file) {
        struct stat info {};
        return stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
    };
    auto copies = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir() / "snapshots"))
            names.push_back(entry.path().filename().string());
        return names;
    };
    ASSERT_TRUE(seedservice::exportCatalogue(store(), dir()).ok());
    auto file = inode(dir() / "db.sqlite");
    auto gzipCopies = copies();
    ASSERT_EQ(gzipCopies.size(), 1u);
    auto gzip = inode(dir() / "snapshots" / gzipCopies[0]);

    // As at every start of the service: the same catalogue once more.
    ASSERT_TRUE(seedservice::exportCatalogue(store(), dir()).ok());
    // Equal inodes mean that the second export left both files in place instead of writing equal
    // ones over them.
    EXPECT_EQ(inode(dir() / "db.sqlite"), file);
    EXPECT_EQ(copies(), gzipCopies);
    EXPECT_EQ(inode(dir() / "snapshots" / gzipCopies[0]), gzip);

    ASSERT_EQ(get("rate=5&which=1&udid=dev1&platform=PC&version=1.8&prevScene=featured").body, "Vote counted");
    ASSERT_TRUE(seedservice::exportCatalogue(store(), dir()).ok());
    EXPECT_NE(inode(dir() / "db.sqlite"), file);
    // Still a single copy, but under another name: the one for the old catalogue is removed, not
    // kept beside the new one.
    ASSERT_EQ(copies().size(), 1u);
    EXPECT_NE(copies(), gzipCopies);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir()))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
}
