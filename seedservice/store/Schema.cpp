#include "seedservice/store/Schema.hpp"

#include "data/Platform.hpp"
#include "seedservice/core/Limits.hpp"

#include <algorithm>
#include <vector>

namespace seedservice {

std::string catalogueSchema(std::string_view schema)
{
    std::string prefix = std::string(schema) + ".";
    std::string sql;
    for (std::string_view platform : wk::kPlatformKeys) {
        sql += "CREATE TABLE IF NOT EXISTS " + prefix + "\"" + std::string(platform) +
            "\"(id INTEGER PRIMARY KEY, seed TEXT, header TEXT, user TEXT, directions TEXT, filename TEXT,"
            " pictures INTEGER, votes INTEGER, stars INTEGER, version TEXT, categories TEXT,"
            " favourited INTEGER);\n";
    }
    sql += "CREATE TABLE IF NOT EXISTS " + prefix + "\"Versions\"(platform TEXT, version TEXT, latest INTEGER);\n";
    return sql;
}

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
    std::string released = "DELETE FROM nickname_owners WHERE rowid IN (SELECT rowid FROM (SELECT rowid,"
                           " ROW_NUMBER() OVER (PARTITION BY udid ORDER BY claimed DESC) AS newness"
                           " FROM nickname_owners) WHERE newness > " +
        std::to_string(kMaxNicknamesPerDevice) + ");";
    return ordered + released;
}

std::vector<std::string> serviceSchemaChanges() { return {nicknameOrderAndUploadReceipts()}; }

} // namespace

void upgradeServiceSchema(SQLite::Database& db)
{
    std::vector<std::string> changes = serviceSchemaChanges();
    int made = db.execAndGet("PRAGMA user_version").getInt();
    for (std::size_t change = static_cast<std::size_t>(std::max(made, 0)); change < changes.size(); ++change)
        db.exec(changes[change]);
    if (made < static_cast<int>(changes.size()))
        db.exec("PRAGMA user_version = " + std::to_string(changes.size()));
}

} // namespace seedservice
