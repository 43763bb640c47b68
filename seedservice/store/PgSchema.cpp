#include "seedservice/store/PgSchema.hpp"

#include "data/Platform.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace seedservice {
namespace {

// Held while the schema is changed; any fixed number that no other lock of the store uses.
constexpr int64_t kSchemaLock = 0x776b736368656d61;

// Counters that move with every committed change to a group of tables, read as their sum in one
// snapshot. A change counts on the row of its connection, so writers on different connections do
// not wait for each other's commits as they would on one row.
std::string generationCounter(const std::string& name, const std::vector<std::string>& tables,
                              const std::string& events = "INSERT OR UPDATE OR DELETE")
{
    std::string sql = "CREATE TABLE " + name + "(shard INTEGER PRIMARY KEY, n BIGINT NOT NULL);\n" + "INSERT INTO " +
        name + " SELECT s, 0 FROM generate_series(0, 15) s;\n" + "CREATE FUNCTION " + name +
        "_moved() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN UPDATE " + name +
        " SET n = n + 1 WHERE shard = pg_backend_pid() % 16; RETURN NULL; END $$;\n";
    for (const std::string& table : tables) {
        sql += "CREATE TRIGGER " + name + "_of_" + table + " AFTER " + events + " ON \"" + table +
            "\" FOR EACH STATEMENT EXECUTE FUNCTION " + name + "_moved();\n";
    }
    return sql;
}

// Everything the SQLite store holds, with the same columns, so a store moves from one to the other
// table by table. Times are texts in UTC as SQLite's CURRENT_TIMESTAMP writes them.
std::string firstSchema()
{
    std::string sql = R"sql(
CREATE FUNCTION nocase(text) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    AS $$ SELECT translate($1, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz') $$;
CREATE FUNCTION utc_now() RETURNS text LANGUAGE sql STABLE
    AS $$ SELECT to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS') $$;
CREATE TABLE "Versions"(id BIGSERIAL PRIMARY KEY, platform TEXT, version TEXT, latest INTEGER);
CREATE TABLE devices(udid TEXT PRIMARY KEY, pushtoken TEXT NOT NULL, registered TEXT NOT NULL);
CREATE TABLE device_status(udid TEXT PRIMARY KEY, pictures_off INTEGER NOT NULL);
CREATE TABLE votes(udid TEXT NOT NULL, platform TEXT NOT NULL, seed_key TEXT NOT NULL,
    stars INTEGER NOT NULL, PRIMARY KEY(udid, platform, seed_key));
CREATE TABLE favourites(udid TEXT NOT NULL, platform TEXT NOT NULL, seed_id BIGINT NOT NULL,
    PRIMARY KEY(udid, platform, seed_id));
CREATE TABLE nicknames(udid TEXT PRIMARY KEY, nickname TEXT NOT NULL);
CREATE UNIQUE INDEX nicknames_by_name ON nicknames(nocase(nickname));
CREATE TABLE nickname_owners(nickname TEXT NOT NULL, udid TEXT NOT NULL, claimed BIGINT NOT NULL DEFAULT 0);
CREATE UNIQUE INDEX nickname_owners_by_name ON nickname_owners(nocase(nickname));
CREATE INDEX nickname_owners_by_device ON nickname_owners(udid, claimed);
CREATE TABLE comments(id BIGSERIAL PRIMARY KEY, platform TEXT NOT NULL, seed_key TEXT NOT NULL,
    udid TEXT NOT NULL, nickname TEXT NOT NULL, message TEXT NOT NULL, seed TEXT NOT NULL, version TEXT NOT NULL,
    created TEXT NOT NULL DEFAULT utc_now());
CREATE INDEX comments_by_seed ON comments(platform, seed_key, id);
CREATE TABLE uploads(id BIGSERIAL PRIMARY KEY, platform TEXT NOT NULL, seed TEXT NOT NULL,
    "user" TEXT NOT NULL, directions TEXT NOT NULL, filename TEXT NOT NULL, header TEXT NOT NULL,
    pictures INTEGER NOT NULL, votes INTEGER NOT NULL, stars INTEGER NOT NULL, version TEXT NOT NULL,
    date TEXT NOT NULL, status TEXT NOT NULL, udid TEXT NOT NULL, created TEXT NOT NULL DEFAULT utc_now());
CREATE INDEX uploads_by_platform ON uploads(platform, status, id);
CREATE INDEX uploads_pending_by_device ON uploads(udid) WHERE status = 'pending';
CREATE TABLE upload_receipts(udid TEXT NOT NULL, digest TEXT NOT NULL, upload_id BIGINT NOT NULL,
    received BIGINT NOT NULL, PRIMARY KEY(udid, digest));
CREATE INDEX upload_receipts_by_age ON upload_receipts(received);
CREATE TABLE news(id BIGSERIAL PRIMARY KEY, header TEXT NOT NULL, news TEXT NOT NULL, date TEXT NOT NULL);
CREATE TABLE social_posts(id BIGSERIAL PRIMARY KEY, message TEXT, link TEXT, picture TEXT, name TEXT,
    caption TEXT, description TEXT, created TEXT NOT NULL DEFAULT utc_now());
)sql";
    std::vector<std::string> catalogue{"Versions"};
    for (std::string_view platform : wk::kPlatformKeys) {
        sql += "CREATE TABLE \"" + std::string(platform) +
            "\"(id BIGINT PRIMARY KEY, seed TEXT, header TEXT, \"user\" TEXT, directions TEXT, filename TEXT,"
            " pictures INTEGER, votes INTEGER, stars INTEGER, version TEXT, categories TEXT,"
            " favourited INTEGER);\n";
        catalogue.emplace_back(platform);
    }
    return sql + generationCounter("upload_generation", {"uploads"}) +
        generationCounter("catalogue_generation", catalogue);
}

// 2: a counter of the changes to seeds and versions alone, not to their vote and favourite counts,
// which may wait for the export interval where these may not.
std::string seedGenerationCounter()
{
    std::string sql = generationCounter("seed_generation", {"Versions"});
    for (std::string_view platform : wk::kPlatformKeys) {
        std::string table(platform);
        sql += "CREATE TRIGGER seed_generation_of_" + table +
            " AFTER INSERT OR DELETE OR UPDATE OF seed, header,"
            " \"user\", directions, filename, pictures, version, categories ON \"" +
            table + "\" FOR EACH STATEMENT EXECUTE FUNCTION seed_generation_moved();\n";
    }
    return sql;
}

// 3: counters that move with every change to one seed's comments and to the news, in the change's own
// transaction, so an answer kept as sent is known to be current whichever process changed them.
std::string answerGenerations()
{
    std::string sql = R"sql(
CREATE TABLE comment_generations(platform TEXT NOT NULL, seed_key TEXT NOT NULL, n BIGINT NOT NULL,
    PRIMARY KEY(platform, seed_key));
CREATE FUNCTION comment_generations_moved() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN
    IF TG_OP <> 'INSERT' THEN
        INSERT INTO comment_generations AS g(platform, seed_key, n) VALUES(OLD.platform, OLD.seed_key, 1)
            ON CONFLICT(platform, seed_key) DO UPDATE SET n = g.n + 1;
    END IF;
    IF TG_OP <> 'DELETE' THEN
        INSERT INTO comment_generations AS g(platform, seed_key, n) VALUES(NEW.platform, NEW.seed_key, 1)
            ON CONFLICT(platform, seed_key) DO UPDATE SET n = g.n + 1;
    END IF;
    RETURN NULL;
END $$;
CREATE TRIGGER comment_generations_of_comments AFTER INSERT OR UPDATE OR DELETE ON comments
    FOR EACH ROW EXECUTE FUNCTION comment_generations_moved();
)sql";
    return sql + generationCounter("news_generation", {"news"});
}

// 4: moderators' sessions, so that any process on the store serves /admin.
const char* const kAdminSessions =
    "CREATE TABLE admin_sessions(digest TEXT PRIMARY KEY, expires BIGINT NOT NULL, notice TEXT NOT NULL DEFAULT '');";

// 5: the vote and favourite counts of catalogue seeds as shares per connection, added to the seed's own
// columns where read. A count kept on the seed's row made every vote for a popular seed wait for the
// commit of the one before, which held that row; shares are rows of their own, so writers on different
// connections never wait for each other, and the server commits them together.
const char* const kCatalogueCounts = R"sql(
CREATE TABLE catalogue_counts(platform TEXT NOT NULL, id BIGINT NOT NULL, share INTEGER NOT NULL,
    votes BIGINT NOT NULL DEFAULT 0, stars BIGINT NOT NULL DEFAULT 0, favourited BIGINT NOT NULL DEFAULT 0,
    PRIMARY KEY(platform, id, share));
CREATE TRIGGER catalogue_generation_of_catalogue_counts AFTER INSERT OR UPDATE OR DELETE ON catalogue_counts
    FOR EACH STATEMENT EXECUTE FUNCTION catalogue_generation_moved();
)sql";

std::vector<std::string> schemaChanges()
{
    return {firstSchema(), seedGenerationCounter(), answerGenerations(), kAdminSessions, kCatalogueCounts};
}

} // namespace

int postgresSchemaVersion() { return static_cast<int>(schemaChanges().size()); }

void upgradePostgresSchema(pqxx::connection& connection) { upgradePostgresSchema(connection, postgresSchemaVersion()); }

void upgradePostgresSchema(pqxx::connection& connection, int version)
{
    pqxx::work transaction(connection);
    transaction.exec("SELECT pg_advisory_xact_lock(" + std::to_string(kSchemaLock) + ")");
    transaction.exec("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
    pqxx::result row = transaction.exec("SELECT version FROM schema_version");
    int made = row.empty() ? 0 : row[0][0].as<int>();
    std::vector<std::string> changes = schemaChanges();
    if (made > static_cast<int>(changes.size()))
        throw std::runtime_error("the database's schema version " + std::to_string(made) +
                                 " is newer than this program's " + std::to_string(changes.size()));
    changes.resize(static_cast<std::size_t>(std::clamp(version, made, static_cast<int>(changes.size()))));
    for (std::size_t change = static_cast<std::size_t>(made); change < changes.size(); ++change)
        transaction.exec(changes[change]);
    if (row.empty())
        transaction.exec("INSERT INTO schema_version(version) VALUES(" + std::to_string(changes.size()) + ")");
    else
        transaction.exec("UPDATE schema_version SET version = " + std::to_string(changes.size()));
    transaction.commit();
}

} // namespace seedservice
