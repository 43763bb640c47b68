/*
 * Builds the SQL text for the SQLite catalogue and for the service's own tables, and brings a
 * service database up to date. The base schema has to be run first, because the upgrade steps
 * alter a table and drop triggers that it makes. The upgrade then runs the steps the file has not
 * had yet, in list order, and records in SQLite's user_version how many are done. The catalogue
 * has no such numbering: its tables are simply created where they do not exist.
 */
#include "seedservice/store/Schema.hpp"

#include "data/Platform.hpp"
#include "seedservice/core/Limits.hpp"

#include <algorithm>
#include <vector>

namespace seedservice {

// The schema name goes into the SQL unquoted, so it must be a plain identifier such as main, which
// gives main."Versions".
std::string catalogueSchema(std::string_view schema)
{
    std::string prefix = std::string(schema) + ".";
    std::string sql;
    for (std::string_view platform : wk::kPlatformKeys) {
        // The order of the twelve columns is a contract: PostgresStore::copyCatalogue inserts by
        // position, from a query and a table of numeric columns laid out in this same order. A
        // column added or moved here has to change there too.
        sql += "CREATE TABLE IF NOT EXISTS " + prefix + "\"" + std::string(platform) +
            "\"(id INTEGER PRIMARY KEY, seed TEXT, header TEXT, user TEXT, directions TEXT, filename TEXT,"
            " pictures INTEGER, votes INTEGER, stars INTEGER, version TEXT, categories TEXT,"
            " favourited INTEGER);\n";
    }
    // PostgresStore::copyCatalogue makes its own "Versions" table with an id before running this
    // text, and IF NOT EXISTS is what lets that table stand.
    sql += "CREATE TABLE IF NOT EXISTS " + prefix + "\"Versions\"(platform TEXT, version TEXT, latest INTEGER);\n";
    return sql;
}

// Every statement tolerates a database that already has its object, so running the text again
// keeps existing rows. It also keeps the upload triggers that step 3 puts in under the same names.
// The CHECK holds upload_generation to one row, which is why the triggers update it without a
// WHERE. They fire per row, so inserting three uploads moves n by 3. NOCASE makes nicknames that
// differ only in ASCII case the same name.
const char* const kServiceSchema = R"sql(
CREATE TABLE IF NOT EXISTS devices(udid TEXT PRIMARY KEY, pushtoken TEXT NOT NULL, registered TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS device_status(udid TEXT PRIMARY KEY, pictures_off INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS votes(udid TEXT NOT NULL, platform TEXT NOT NULL, seed_key TEXT NOT NULL,
    stars INTEGER NOT NULL, PRIMARY KEY(udid, platform, seed_key));
CREATE TABLE IF NOT EXISTS favourites(udid TEXT NOT NULL, platform TEXT NOT NULL, seed_id INTEGER NOT NULL,
    PRIMARY KEY(udid, platform, seed_id));
CREATE TABLE IF NOT EXISTS nicknames(udid TEXT PRIMARY KEY, nickname TEXT NOT NULL UNIQUE COLLATE NOCASE);
CREATE TABLE IF NOT EXISTS nickname_owners(nickname TEXT PRIMARY KEY COLLATE NOCASE, udid TEXT NOT NULL);
INSERT OR IGNORE INTO nickname_owners(nickname, udid) SELECT nickname, udid FROM nicknames;
CREATE TABLE IF NOT EXISTS comments(id INTEGER PRIMARY KEY, platform TEXT NOT NULL, seed_key TEXT NOT NULL,
    udid TEXT NOT NULL, nickname TEXT NOT NULL, message TEXT NOT NULL, seed TEXT NOT NULL, version TEXT NOT NULL,
    created TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);
CREATE INDEX IF NOT EXISTS comments_by_seed ON comments(platform, seed_key, id);
CREATE TABLE IF NOT EXISTS uploads(id INTEGER PRIMARY KEY, platform TEXT NOT NULL, seed TEXT NOT NULL,
    user TEXT NOT NULL, directions TEXT NOT NULL, filename TEXT NOT NULL, header TEXT NOT NULL,
    pictures INTEGER NOT NULL, votes INTEGER NOT NULL, stars INTEGER NOT NULL, version TEXT NOT NULL,
    date TEXT NOT NULL, status TEXT NOT NULL, udid TEXT NOT NULL, created TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);
CREATE INDEX IF NOT EXISTS uploads_by_platform ON uploads(platform, status, id);
CREATE INDEX IF NOT EXISTS uploads_pending_by_device ON uploads(udid) WHERE status = 'pending';
CREATE TABLE IF NOT EXISTS upload_generation(id INTEGER PRIMARY KEY CHECK(id = 1), n INTEGER NOT NULL);
INSERT OR IGNORE INTO upload_generation(id, n) VALUES(1, 0);
CREATE TRIGGER IF NOT EXISTS uploads_inserted AFTER INSERT ON uploads
    BEGIN UPDATE upload_generation SET n = n + 1; END;
CREATE TRIGGER IF NOT EXISTS uploads_updated AFTER UPDATE ON uploads
    BEGIN UPDATE upload_generation SET n = n + 1; END;
CREATE TRIGGER IF NOT EXISTS uploads_deleted AFTER DELETE ON uploads
    BEGIN UPDATE upload_generation SET n = n + 1; END;
CREATE TABLE IF NOT EXISTS news(id INTEGER PRIMARY KEY, header TEXT NOT NULL, news TEXT NOT NULL, date TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS social_posts(id INTEGER PRIMARY KEY, message TEXT, link TEXT, picture TEXT, name TEXT,
    caption TEXT, description TEXT, created TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);
)sql";

namespace {

// 1: the nicknames a device holds in the order it claimed them, so that it gives up the oldest beyond
// its few (the name it goes by counts as its latest); receipts of recent uploads, so that a resent
// upload is stored once.
std::string nicknameOrderAndUploadReceipts()
{
    // Claims start as the rowid, and the name in use is then lifted above all others by adding the
    // highest rowid. With rowids 3, 7 and 9 and the first in use, the claims become 12, 7 and 9,
    // so 7 is now the oldest.
    std::string ordered = R"sql(
ALTER TABLE nickname_owners ADD COLUMN claimed INTEGER NOT NULL DEFAULT 0;
UPDATE nickname_owners SET claimed = rowid;
UPDATE nickname_owners SET claimed = claimed + (SELECT MAX(rowid) FROM nickname_owners)
    WHERE EXISTS(SELECT 1 FROM nicknames
                 WHERE nicknames.udid = nickname_owners.udid AND nicknames.nickname = nickname_owners.nickname);
CREATE INDEX nickname_owners_by_device ON nickname_owners(udid, claimed);
CREATE TABLE upload_receipts(udid TEXT NOT NULL, digest TEXT NOT NULL, upload_id INTEGER NOT NULL,
    received INTEGER NOT NULL, PRIMARY KEY(udid, digest));
CREATE INDEX upload_receipts_by_age ON upload_receipts(received);
)sql";
    // Numbers each device's names from the newest claim down and deletes those past the limit. If
    // the limit were 2, claims 12, 9 and 7 would be numbered 1, 2 and 3, and 7 would go. The
    // numbering sits in a subquery because a window function cannot be used in WHERE.
    std::string released = "DELETE FROM nickname_owners WHERE rowid IN (SELECT rowid FROM (SELECT rowid,"
                           " ROW_NUMBER() OVER (PARTITION BY udid ORDER BY claimed DESC) AS newness"
                           " FROM nickname_owners) WHERE newness > " +
        std::to_string(kMaxNicknamesPerDevice) + ");";
    // The deletion ranks by claimed, so it must follow the updates that fill that column.
    return ordered + released;
}

// 2: counts that move with every change to one seed's comments and to the news, so an answer kept as sent
// is known to be current whichever process changed the file.
const char* const kAnswerGenerations = R"sql(
CREATE TABLE comment_generations(platform TEXT NOT NULL, seed_key TEXT NOT NULL, n INTEGER NOT NULL,
    PRIMARY KEY(platform, seed_key)) WITHOUT ROWID;
CREATE TRIGGER comments_generation_inserted AFTER INSERT ON comments BEGIN
    INSERT INTO comment_generations(platform, seed_key, n) VALUES(NEW.platform, NEW.seed_key, 1)
        ON CONFLICT(platform, seed_key) DO UPDATE SET n = n + 1; END;
CREATE TRIGGER comments_generation_deleted AFTER DELETE ON comments BEGIN
    INSERT INTO comment_generations(platform, seed_key, n) VALUES(OLD.platform, OLD.seed_key, 1)
        ON CONFLICT(platform, seed_key) DO UPDATE SET n = n + 1; END;
CREATE TRIGGER comments_generation_updated AFTER UPDATE ON comments BEGIN
    INSERT INTO comment_generations(platform, seed_key, n) VALUES(OLD.platform, OLD.seed_key, 1)
        ON CONFLICT(platform, seed_key) DO UPDATE SET n = n + 1;
    INSERT INTO comment_generations(platform, seed_key, n) VALUES(NEW.platform, NEW.seed_key, 1)
        ON CONFLICT(platform, seed_key) DO UPDATE SET n = n + 1; END;
CREATE TABLE news_generation(id INTEGER PRIMARY KEY CHECK(id = 1), n INTEGER NOT NULL);
INSERT INTO news_generation(id, n) VALUES(1, 0);
CREATE TRIGGER news_generation_inserted AFTER INSERT ON news BEGIN UPDATE news_generation SET n = n + 1; END;
CREATE TRIGGER news_generation_updated AFTER UPDATE ON news BEGIN UPDATE news_generation SET n = n + 1; END;
CREATE TRIGGER news_generation_deleted AFTER DELETE ON news BEGIN UPDATE news_generation SET n = n + 1; END;
)sql";

// 3: which upload each move of the upload generation was for, and whether it was listed before and with
// which rating, so a kept list of uploads takes in only what changed. The newest changes are enough: a
// list further behind is made anew.
std::string uploadChangeLog()
{
    std::string keep = std::to_string(kUploadChangesKept);
    // Runs after the trigger has raised n, so the row is logged under the new generation. Each
    // upload change has its own n, which keeps the primary key unique. If 100 were kept,
    // generation 250 would delete rows up to 150 and leave 151 to 250.
    auto logged = [&](const char* row, const char* wasListed, const char* votes, const char* stars) {
        return std::string("INSERT INTO upload_changes(generation, upload_id, was_listed, old_votes, old_stars)"
                           " SELECT n, ") +
            row + ".id, " + wasListed + ", " + votes + ", " + stars + " FROM upload_generation;" +
            " DELETE FROM upload_changes WHERE generation <= (SELECT n FROM upload_generation) - " + keep + ";";
    };
    // An update logs the OLD row: approving a pending upload records was_listed 0, and a new vote
    // on an approved one records 1 with the rating before it. An insert has no earlier state,
    // hence 0 and NULLs.
    return R"sql(
CREATE TABLE upload_changes(generation INTEGER PRIMARY KEY, upload_id INTEGER NOT NULL, was_listed INTEGER NOT NULL,
    old_votes INTEGER, old_stars INTEGER);
DROP TRIGGER uploads_inserted;
DROP TRIGGER uploads_updated;
DROP TRIGGER uploads_deleted;
CREATE TRIGGER uploads_inserted AFTER INSERT ON uploads
    BEGIN UPDATE upload_generation SET n = n + 1; )sql" +
        logged("NEW", "0", "NULL", "NULL") + R"sql( END;
CREATE TRIGGER uploads_updated AFTER UPDATE ON uploads
    BEGIN UPDATE upload_generation SET n = n + 1; )sql" +
        logged("OLD", "OLD.status = 'approved'", "OLD.votes", "OLD.stars") + R"sql( END;
CREATE TRIGGER uploads_deleted AFTER DELETE ON uploads
    BEGIN UPDATE upload_generation SET n = n + 1; )sql" +
        logged("OLD", "OLD.status = 'approved'", "OLD.votes", "OLD.stars") + R"sql( END;
)sql";
}

// 4: moderators' sessions, so that any process on the store serves /admin.
const char* const kAdminSessions = R"sql(
CREATE TABLE admin_sessions(digest TEXT PRIMARY KEY, expires INTEGER NOT NULL, notice TEXT NOT NULL DEFAULT '')
    WITHOUT ROWID;
)sql";

// A step's place is its version: the entry at index 2 takes a file from 2 to 3. New steps go at
// the end, since moving or inserting one would make existing files skip or repeat a step.
std::vector<std::string> serviceSchemaChanges()
{
    return {nicknameOrderAndUploadReceipts(), kAnswerGenerations, uploadChangeLog(), kAdminSessions};
}

} // namespace

int serviceSchemaVersion() { return static_cast<int>(serviceSchemaChanges().size()); }

void upgradeServiceSchema(SQLite::Database& db) { upgradeServiceSchema(db, serviceSchemaVersion()); }

// A version below the newest stops the upgrade there. A file already at or past the target is left
// untouched, and its number is never lowered.
void upgradeServiceSchema(SQLite::Database& db, int version)
{
    std::vector<std::string> changes = serviceSchemaChanges();
    // A database that never set user_version reports 0 and gets every step. The number is signed,
    // so a negative one is raised to 0 before it serves as an index.
    int made = std::max(db.execAndGet("PRAGMA user_version").getInt(), 0);
    int upTo = std::min(version, static_cast<int>(changes.size()));
    // From version 1 to 4 this runs indexes 1, 2 and 3.
    for (int change = made; change < upTo; ++change)
        db.exec(changes[static_cast<std::size_t>(change)]);
    if (made < upTo)
        db.exec("PRAGMA user_version = " + std::to_string(upTo));
}

} // namespace seedservice
