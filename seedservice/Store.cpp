/*
 * Keeps the service's catalogue, uploads, votes, favourites, nicknames, comments, news and device
 * records in one SQLite file. Public methods that touch the database hand a lambda to guarded,
 * which picks a connection, locks it for the length of the lambda and turns exceptions into a
 * Failure. Writes share one connection, while reads rotate over read-only ones that open creates
 * after the schema is in place. Changes that must hold together run in a transaction, and leaving
 * the lambda before commit rolls them back. Committed changes to the catalogue or its versions
 * also raise a counter in memory, which callers can poll without touching the database.
 */
#include "seedservice/Store.hpp"

#include "seedservice/Platforms.hpp"

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace seedservice {

namespace {

// Pairs a connection with the mutex that guards it. Whoever uses db must hold mutex until the last
// statement on it is finished, as guarded does.
struct Link {
    // The busy timeout is in milliseconds: when another connection holds the lock it needs, SQLite
    // retries for up to five seconds before the call fails.
    Link(const std::filesystem::path& file, int flags) : db(file.string(), flags) { db.setBusyTimeout(5000); }

    SQLite::Database db;
    std::mutex mutex;
};

} // namespace

// One connection takes every change; reads spread over a few read-only connections, which WAL lets run
// beside the writer, so that answering many devices at once does not queue behind one lock.
struct Store::Connection {
    // Opens only the writer, creating the file if it is absent. The readers are added by
    // Store::open, because a read-only connection can neither create the file nor set up its
    // tables.
    explicit Connection(const std::filesystem::path& file)
        : writer(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
    {
    }

    Link writer;
    // Filled once in Store::open and not resized afterwards, so guarded can index it without a
    // lock. Links are held by pointer because a mutex cannot be moved when the vector grows.
    std::vector<std::unique_ptr<Link>> readers;
    // Ticket counter for choosing a reader. It is atomic because threads draw from it before they
    // hold any link's mutex, and unsigned wrap-around is harmless since only the remainder is
    // used.
    std::atomic<unsigned> nextReader{0};
    // Counts committed catalogue changes made through this Store. It starts at zero on each open
    // and is not written to the file, so values from different runs cannot be compared.
    std::atomic<uint64_t> catalogueGeneration{0};
};

namespace {

// Run at each open, so every statement has to tolerate objects that already exist. For the same
// reason, editing a column here does not alter a table in an existing file. The quoted platform
// tables must match the keys platformKey returns, because tableOf builds table names from those
// keys. Votes and comments refer to seeds by a text key, which lets catalogue seeds and uploads
// share these two tables.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS "PC"(id INTEGER PRIMARY KEY, seed TEXT, header TEXT, user TEXT, directions TEXT,
    filename TEXT, pictures INTEGER, votes INTEGER, stars INTEGER, version TEXT, categories TEXT, favourited INTEGER);
CREATE TABLE IF NOT EXISTS "iOS"(id INTEGER PRIMARY KEY, seed TEXT, header TEXT, user TEXT, directions TEXT,
    filename TEXT, pictures INTEGER, votes INTEGER, stars INTEGER, version TEXT, categories TEXT, favourited INTEGER);
CREATE TABLE IF NOT EXISTS "Xbox"(id INTEGER PRIMARY KEY, seed TEXT, header TEXT, user TEXT, directions TEXT,
    filename TEXT, pictures INTEGER, votes INTEGER, stars INTEGER, version TEXT, categories TEXT, favourited INTEGER);
CREATE TABLE IF NOT EXISTS "Versions"(platform TEXT, version TEXT, latest INTEGER);
CREATE TABLE IF NOT EXISTS devices(udid TEXT PRIMARY KEY, pushtoken TEXT NOT NULL, registered TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS device_status(udid TEXT PRIMARY KEY, pictures_off INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS votes(udid TEXT NOT NULL, platform TEXT NOT NULL, seed_key TEXT NOT NULL,
    stars INTEGER NOT NULL, PRIMARY KEY(udid, platform, seed_key));
CREATE TABLE IF NOT EXISTS favourites(udid TEXT NOT NULL, platform TEXT NOT NULL, seed_id INTEGER NOT NULL,
    PRIMARY KEY(udid, platform, seed_id));
CREATE TABLE IF NOT EXISTS nicknames(udid TEXT PRIMARY KEY, nickname TEXT NOT NULL UNIQUE COLLATE NOCASE);
CREATE TABLE IF NOT EXISTS comments(id INTEGER PRIMARY KEY, platform TEXT NOT NULL, seed_key TEXT NOT NULL,
    udid TEXT NOT NULL, nickname TEXT NOT NULL, message TEXT NOT NULL, seed TEXT NOT NULL, version TEXT NOT NULL,
    created TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);
CREATE INDEX IF NOT EXISTS comments_by_seed ON comments(platform, seed_key, id);
CREATE TABLE IF NOT EXISTS uploads(id INTEGER PRIMARY KEY, platform TEXT NOT NULL, seed TEXT NOT NULL,
    user TEXT NOT NULL, directions TEXT NOT NULL, filename TEXT NOT NULL, header TEXT NOT NULL,
    pictures INTEGER NOT NULL, votes INTEGER NOT NULL, stars INTEGER NOT NULL, version TEXT NOT NULL,
    date TEXT NOT NULL, status TEXT NOT NULL, udid TEXT NOT NULL, created TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);
CREATE INDEX IF NOT EXISTS uploads_by_platform ON uploads(platform, status, id);
CREATE TABLE IF NOT EXISTS news(id INTEGER PRIMARY KEY, header TEXT NOT NULL, news TEXT NOT NULL, date TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS social_posts(id INTEGER PRIMARY KEY, message TEXT, link TEXT, picture TEXT, name TEXT,
    caption TEXT, description TEXT, created TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);
)sql";

// The quoted table name of a platform; the only way a name reaches SQL text.
std::optional<std::string> tableOf(const std::string& platform)
{
    // Only the key that platformKey returns goes into the name, not the caller's text. The
    // platform columns of the shared tables are different: they are bound exactly as the caller
    // wrote them, so lookups there need the same spelling.
    auto key = platformKey(platform);
    if (!key)
        return std::nullopt;
    std::string name = "\"";
    name += *key;
    name += '"';
    return name;
}

// Gives the word stored in uploads.status. The queries in this file spell out 'approved' and
// 'rejected' themselves, so a change of wording here has to be made there and in moderationFrom
// too.
std::string_view moderationText(Moderation status)
{
    switch (status) {
    case Moderation::Approved:
        return "approved";
    case Moderation::Rejected:
        return "rejected";
    case Moderation::Pending:
        break;
    }
    return "pending";
}

// Reverse of moderationText. Text it does not recognise is read as pending, so an unexpected
// status does not turn into an approval.
Moderation moderationFrom(const std::string& text)
{
    if (text == "approved")
        return Moderation::Approved;
    if (text == "rejected")
        return Moderation::Rejected;
    return Moderation::Pending;
}

// Builds the inside of an IN list, for example "?,?,?" for three. Zero gives an empty string, and
// the callers return early on an empty list instead of running such a query.
std::string placeholders(std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += i == 0 ? "?" : ",?";
    return text;
}

// Turns a word into a "contains" pattern in which wildcard characters stand for themselves: 50%_a
// becomes %50\%\_a%. This works only in a query that declares ESCAPE '\'.
std::string likePattern(const std::string& word)
{
    std::string pattern = "%";
    for (char c : word) {
        // The backslash needs escaping as well, or one in the user's word would be taken as the
        // escape for the character after it.
        if (c == '%' || c == '_' || c == '\\')
            pattern.push_back('\\');
        pattern.push_back(c);
    }
    return pattern + "%";
}

// The table name is joined into the SQL text, so it must come from tableOf and not straight from a
// request.
bool catalogueSeedExists(SQLite::Database& db, const std::string& table, int64_t id)
{
    SQLite::Statement query(db, "SELECT 1 FROM " + table + " WHERE id = ?");
    query.bind(1, id);
    return query.executeStep();
}

// An upload that is pending, rejected or filed under another platform counts as missing, so it can
// be neither rated nor commented on.
bool approvedUploadExists(SQLite::Database& db, const std::string& platform, int64_t id)
{
    SQLite::Statement query(db, "SELECT 1 FROM uploads WHERE id = ? AND platform = ? AND status = 'approved'");
    query.bind(1, id);
    query.bind(2, platform);
    return query.executeStep();
}

// Catalogue seeds and uploads are numbered separately, so the same id may exist in both; the kind
// of the key decides where to look.
bool seedExists(SQLite::Database& db, const std::string& platform, const std::string& table, SeedKey key)
{
    return key.kind == SeedKey::Kind::Catalogue ? catalogueSeedExists(db, table, key.id)
                                                : approvedUploadExists(db, platform, key.id);
}

// Adds to a seed's vote count and star sum, in the catalogue or in the uploads.
void addToRating(SQLite::Database& db, const std::string& table, SeedKey key, int votes, int stars)
{
    // For an upload the id alone identifies the row, since one table serves all platforms. The
    // update does not check the platform or the approval, so callers run seedExists first in the
    // same transaction.
    std::string target = key.kind == SeedKey::Kind::Catalogue ? table : std::string("uploads");
    SQLite::Statement update(db, "UPDATE " + target + " SET votes = votes + ?, stars = stars + ? WHERE id = ?");
    // Both amounts are differences, not new totals, and stars may be negative: changing a vote
    // from 5 to 3 adds 0 votes and -2 stars.
    update.bind(1, votes);
    update.bind(2, stars);
    update.bind(3, key.id);
    update.exec();
}

// Reads columns by position, so the query must select kUploadColumns in exactly that order, and
// the statement must be standing on a row.
UploadRecord readUpload(SQLite::Statement& row)
{
    UploadRecord record;
    record.id = row.getColumn(0).getInt64();
    record.platform = row.getColumn(1).getString();
    record.seed = row.getColumn(2).getString();
    record.user = row.getColumn(3).getString();
    record.directions = row.getColumn(4).getString();
    record.filename = row.getColumn(5).getString();
    record.header = row.getColumn(6).getString();
    record.pictures = row.getColumn(7).getInt();
    record.votes = row.getColumn(8).getInt();
    record.stars = row.getColumn(9).getInt();
    record.version = row.getColumn(10).getString();
    record.date = row.getColumn(11).getString();
    record.status = moderationFrom(row.getColumn(12).getString());
    record.udid = row.getColumn(13).getString();
    return record;
}

// The order is tied to the column numbers in readUpload. A new column is best added at the end,
// with a matching read there, so the existing positions do not shift.
constexpr const char* kUploadColumns =
    "id, platform, seed, user, directions, filename, header, pictures, votes, stars, version, date, status, udid";

// Compares both texts exactly, including case. Takes an open connection so that insertSeeds can
// ask within its own transaction and see versions it has just added.
bool versionKnown(SQLite::Database& db, const std::string& platform, const std::string& version)
{
    SQLite::Statement query(db, "SELECT 1 FROM \"Versions\" WHERE platform = ? AND version = ?");
    query.bind(1, platform);
    query.bind(2, version);
    return query.executeStep();
}

} // namespace

// Runs one operation under the lock of one connection; what becomes the start of the error message
// if it throws. The operation must use the database it is given and must not call back into a
// Store method that could choose the same link, because the mutex is not recursive and the thread
// would wait for itself.
template <class T, class Operation>
Result<T> Store::guarded(Access access, const char* what, Operation&& operation)
{
    // Reads take the links in turn: with four readers, tickets 0 to 5 go to links 0, 1, 2, 3, 0
    // and 1. Without any readers, reads share the writer.
    Link& link = access == Access::Write || m_connection->readers.empty()
                     ? m_connection->writer
                     : *m_connection->readers[m_connection->nextReader++ % m_connection->readers.size()];
    // Held until the operation has returned, so its statements are finalised and its transaction
    // is committed or rolled back before another thread uses the connection.
    std::lock_guard lock(link.mutex);
    try {
        return operation(link.db);
    } catch (const std::exception& error) {
        // By this point the operation's locals are destroyed, so an uncommitted transaction has
        // already been rolled back when the failure is returned.
        return Failure{std::string(what) + ": " + error.what()};
    }
}

// The order matters: the writer creates the file, then WAL is switched on, then the schema is
// committed, and only then are the readers opened. A failure at any step closes whatever was
// opened and returns an error instead of a half-ready Store.
Result<Store> Store::open(const std::filesystem::path& file)
{
    try {
        auto connection = std::make_unique<Connection>(file);
        SQLite::Database& db = connection->writer.db;
        // Must run outside a transaction, because SQLite does not switch the journal mode into WAL
        // inside one. The mode is remembered in the file, so the readers opened later use it as
        // well.
        db.exec("PRAGMA journal_mode = WAL");
        // With WAL this avoids a disk sync on each commit. The price is that a power cut may lose
        // the latest commits, though it leaves the database consistent.
        db.exec("PRAGMA synchronous = NORMAL");
        // Makes the schema all or nothing, so a failure halfway does not leave a file with only
        // some of the tables.
        SQLite::Transaction transaction(db);
        db.exec(kSchema);
        transaction.commit();
        // One reader per hardware thread, kept between 2 and 8: a 4-thread machine gets 4 and a
        // 16-thread one gets 8. When the count cannot be determined the call returns 0, which
        // becomes 2.
        unsigned readers = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
        for (unsigned i = 0; i < readers; ++i)
            connection->readers.push_back(std::make_unique<Link>(file, SQLite::OPEN_READONLY));
        return Store(std::move(connection));
    } catch (const std::exception& error) {
        return Failure{"cannot open store " + file.string() + ": " + error.what()};
    }
}

Store::Store(std::unique_ptr<Connection> connection) : m_connection(std::move(connection)) {}
// The moves and the destructor are defaulted here, where Connection is a complete type, because
// unique_ptr needs the full type to delete it. A moved-from Store holds a null connection and may
// only be assigned to or destroyed.
Store::Store(Store&&) noexcept = default;
Store& Store::operator=(Store&&) noexcept = default;
Store::~Store() = default;

// Versions already stored keep their latest flag; adding a new latest version does not clear the
// flag on the others.
Status Store::addVersion(const VersionRecord& version)
{
    return guarded<Done>(Access::Write, "add version", [&](SQLite::Database& db) -> Result<Done> {
        // The platform is only bound as a value here and tableOf is not involved, so it needs a
        // check of its own.
        if (!platformKey(version.platform))
            return Failure{"unknown platform"};
        SQLite::Transaction transaction(db);
        SQLite::Statement insert(db, "INSERT INTO \"Versions\"(platform, version, latest) VALUES(?, ?, ?)");
        insert.bind(1, version.platform);
        insert.bind(2, version.version);
        insert.bind(3, version.latest == Latest::Yes ? 1 : 0);
        insert.exec();
        transaction.commit();
        // Raised only after the commit, so whoever sees the new number can already read the
        // change, and a rolled-back attempt leaves the number alone.
        ++m_connection->catalogueGeneration;
        return Done{};
    });
}

// Rowid order lists versions as they were added. Only a stored 1 is read as latest.
Result<std::vector<VersionRecord>> Store::versions()
{
    return guarded<std::vector<VersionRecord>>(Access::Read, "read versions", [](SQLite::Database& db) {
        std::vector<VersionRecord> versions;
        SQLite::Statement query(db, "SELECT platform, version, latest FROM \"Versions\" ORDER BY rowid");
        while (query.executeStep()) {
            versions.push_back({query.getColumn(0).getString(), query.getColumn(1).getString(),
                                query.getColumn(2).getInt() == 1 ? Latest::Yes : Latest::No});
        }
        return versions;
    });
}

// A platform with no stored versions, including an unknown one, gives false and not a Failure.
Result<bool> Store::isVersionOf(const std::string& platform, const std::string& version)
{
    return guarded<bool>(Access::Read, "read versions",
                         [&](SQLite::Database& db) { return versionKnown(db, platform, version); });
}

// Loads a batch as a whole: if the third seed of ten is refused, the first two are rolled back
// with it. Error messages count seeds from 1. Depending on unknown, a version not yet listed
// either stops the batch or is registered on the way.
Result<int> Store::insertSeeds(const std::vector<SeedRecord>& seeds, UnknownVersions unknown)
{
    return guarded<int>(Access::Write, "insert seeds", [&](SQLite::Database& db) -> Result<int> {
        SQLite::Transaction transaction(db);
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            const SeedRecord& seed = seeds[i];
            auto table = tableOf(seed.platform);
            if (!table)
                return Failure{"seed " + std::to_string(i + 1) + ": unknown platform"};
            if (!versionKnown(db, seed.platform, seed.version)) {
                if (unknown == UnknownVersions::Refuse)
                    return Failure{"seed " + std::to_string(i + 1) + ": unknown version " + seed.version};
                // Added as not latest and inside the batch's transaction, so later seeds with the
                // same version find it, and it disappears again if the batch fails.
                SQLite::Statement add(db, "INSERT INTO \"Versions\"(platform, version, latest) VALUES(?, ?, 0)");
                add.bind(1, seed.platform);
                add.bind(2, seed.version);
                add.exec();
            }
            // A seed whose id exists replaces the whole row, including its vote, star and
            // favourite counts, so the record must carry the totals that are to remain. The rows
            // in votes and favourites are not touched.
            SQLite::Statement insert(db, "INSERT OR REPLACE INTO " + *table +
                                             "(id, seed, header, user, directions, filename, pictures, votes, stars,"
                                             " version, categories, favourited) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)");
            // An id of zero or less means "not assigned": binding NULL to the integer primary key
            // makes SQLite choose a free id.
            if (seed.id > 0)
                insert.bind(1, seed.id);
            else
                insert.bind(1);
            insert.bind(2, seed.seed);
            insert.bind(3, seed.header);
            insert.bind(4, seed.user);
            insert.bind(5, seed.directions);
            insert.bind(6, seed.filename);
            insert.bind(7, seed.pictures);
            insert.bind(8, seed.votes);
            insert.bind(9, seed.stars);
            insert.bind(10, seed.version);
            insert.bind(11, seed.categories);
            insert.bind(12, seed.favourited);
            insert.exec();
        }
        transaction.commit();
        ++m_connection->catalogueGeneration;
        return static_cast<int>(seeds.size());
    });
}

// Keeps three results apart: a Failure for an unknown platform or a database error, an empty
// optional when the id does not exist, and otherwise the full record.
Result<std::optional<SeedRecord>> Store::seed(const std::string& platform, int64_t id)
{
    return guarded<std::optional<SeedRecord>>(Access::Read, "read seed", [&](SQLite::Database& db) -> Result<std::optional<SeedRecord>> {
            auto table = tableOf(platform);
            if (!table)
                return Failure{"unknown platform"};
            SQLite::Statement query(db, "SELECT id, seed, header, user, directions, filename, pictures, votes, stars,"
                                        " version, categories, favourited FROM " +
                                            *table + " WHERE id = ?");
            query.bind(1, id);
            if (!query.executeStep())
                return std::optional<SeedRecord>{};
            SeedRecord seed;
            // The platform tables have no platform column, so the record takes it from the
            // argument.
            seed.platform = platform;
            seed.id = query.getColumn(0).getInt64();
            seed.seed = query.getColumn(1).getString();
            seed.header = query.getColumn(2).getString();
            seed.user = query.getColumn(3).getString();
            seed.directions = query.getColumn(4).getString();
            seed.filename = query.getColumn(5).getString();
            seed.pictures = query.getColumn(6).getInt();
            seed.votes = query.getColumn(7).getInt();
            seed.stars = query.getColumn(8).getInt();
            seed.version = query.getColumn(9).getString();
            seed.categories = query.getColumn(10).getString();
            seed.favourited = query.getColumn(11).getInt();
            return std::optional<SeedRecord>{std::move(seed)};
        });
}

Result<int64_t> Store::countSeeds(const std::string& platform)
{
    return guarded<int64_t>(Access::Read, "count seeds", [&](SQLite::Database& db) -> Result<int64_t> {
        auto table = tableOf(platform);
        if (!table)
            return Failure{"unknown platform"};
        SQLite::Statement query(db, "SELECT COUNT(*) FROM " + *table);
        // COUNT without GROUP BY yields exactly one row, even for an empty table, so the result of
        // the step needs no check.
        query.executeStep();
        return query.getColumn(0).getInt64();
    });
}

// A seed is taken if the catalogue or the uploads hold the same text for one of the given
// versions. Pending uploads count too; only rejected ones free the seed for another attempt.
Result<bool> Store::seedTaken(const std::string& platform, const std::string& seed, const std::vector<std::string>& versions)
{
    return guarded<bool>(Access::Read, "check seed", [&](SQLite::Database& db) -> Result<bool> {
        auto table = tableOf(platform);
        if (!table)
            return Failure{"unknown platform"};
        // With no versions to compare, nothing can match, so the answer is false without a query.
        if (versions.empty())
            return false;
        std::string in = placeholders(versions.size());
        SQLite::Statement query(db, "SELECT EXISTS(SELECT 1 FROM " + *table + " WHERE seed = ? AND version IN (" + in +
                                        ")) OR EXISTS(SELECT 1 FROM uploads WHERE platform = ? AND seed = ?"
                                        " AND status != 'rejected' AND version IN (" +
                                        in + "))");
        // Parameters are bound in the order they appear in the text, and the version list appears
        // twice. With two versions the seed is 1, the versions 2 and 3, the platform 4, the seed
        // again 5, and the versions again 6 and 7.
        int index = 1;
        query.bind(index++, seed);
        for (const std::string& version : versions)
            query.bind(index++, version);
        query.bind(index++, platform);
        query.bind(index++, seed);
        for (const std::string& version : versions)
            query.bind(index++, version);
        query.executeStep();
        return query.getColumn(0).getInt() != 0;
    });
}

// Keeps one row per udid: registering again overwrites the push token and the time, so a device
// whose token has changed is not listed twice.
Status Store::registerDevice(const std::string& udid, const std::string& pushToken)
{
    return guarded<Done>(Access::Write, "register device", [&](SQLite::Database& db) {
        SQLite::Transaction transaction(db);
        SQLite::Statement upsert(db, "INSERT INTO devices(udid, pushtoken, registered) VALUES(?, ?, CURRENT_TIMESTAMP)"
                                     " ON CONFLICT(udid) DO UPDATE SET pushtoken = excluded.pushtoken,"
                                     " registered = excluded.registered");
        upsert.bind(1, udid);
        upsert.bind(2, pushToken);
        upsert.exec();
        transaction.commit();
        return Done{};
    });
}

Status Store::setPicturesOff(const std::string& udid, bool off)
{
    return guarded<Done>(Access::Write, "set status", [&](SQLite::Database& db) {
        SQLite::Transaction transaction(db);
        SQLite::Statement upsert(db, "INSERT INTO device_status(udid, pictures_off) VALUES(?, ?)"
                                     " ON CONFLICT(udid) DO UPDATE SET pictures_off = excluded.pictures_off");
        upsert.bind(1, udid);
        upsert.bind(2, off ? 1 : 0);
        upsert.exec();
        transaction.commit();
        return Done{};
    });
}

// A device that has never set the option has no row and reads as false, meaning pictures are on.
Result<bool> Store::picturesOff(const std::string& udid)
{
    return guarded<bool>(Access::Read, "read status", [&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT pictures_off FROM device_status WHERE udid = ?");
        query.bind(1, udid);
        return query.executeStep() && query.getColumn(0).getInt() != 0;
    });
}

// Stores the device's own vote and adjusts the seed's totals in one transaction, so the two cannot
// drift apart. The range of stars is not checked here, so the caller has to pass a valid number.
Result<VoteOutcome> Store::rate(const std::string& udid, const std::string& platform, SeedKey key, int stars)
{
    return guarded<VoteOutcome>(Access::Write, "rate", [&](SQLite::Database& db) -> Result<VoteOutcome> {
        auto table = tableOf(platform);
        if (!table)
            return Failure{"unknown platform"};
        // Takes SQLite's write lock before the first read. A plain transaction would take it only
        // at the first write, which can fail if another process has changed the file since the
        // read.
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        if (!seedExists(db, platform, *table, key))
            return VoteOutcome::UnknownSeed;

        SQLite::Statement previous(db, "SELECT stars FROM votes WHERE udid = ? AND platform = ? AND seed_key = ?");
        previous.bind(1, udid);
        previous.bind(2, platform);
        previous.bind(3, key.text());
        // Left empty when the device has not voted on this seed, which is different from a stored
        // vote of zero stars.
        std::optional<int> before;
        if (previous.executeStep())
            before = previous.getColumn(0).getInt();

        SQLite::Statement upsert(db, "INSERT INTO votes(udid, platform, seed_key, stars) VALUES(?, ?, ?, ?)"
                                     " ON CONFLICT(udid, platform, seed_key) DO UPDATE SET stars = excluded.stars");
        upsert.bind(1, udid);
        upsert.bind(2, platform);
        upsert.bind(3, key.text());
        upsert.bind(4, stars);
        upsert.exec();
        // A first vote of 4 adds 1 vote and 4 stars. Changing it to 2 adds 0 votes and 2 - 4 = -2
        // stars, so a device is counted once however often it votes.
        addToRating(db, *table, key, before ? 0 : 1, stars - before.value_or(0));
        transaction.commit();
        // Votes on uploads change only the uploads table, so they leave the catalogue's counter
        // alone.
        if (key.kind == SeedKey::Kind::Catalogue)
            ++m_connection->catalogueGeneration;
        return before ? VoteOutcome::Changed : VoteOutcome::Counted;
    });
}

// An empty result means this device has not voted on the seed.
Result<std::optional<int>> Store::ownVote(const std::string& udid, const std::string& platform, SeedKey key)
{
    return guarded<std::optional<int>>(Access::Read, "read vote", [&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT stars FROM votes WHERE udid = ? AND platform = ? AND seed_key = ?");
        query.bind(1, udid);
        query.bind(2, platform);
        query.bind(3, key.text());
        return query.executeStep() ? std::optional<int>(query.getColumn(0).getInt()) : std::nullopt;
    });
}

// Takes a plain id and no SeedKey because only catalogue seeds can be favourites. Repeating a
// request is harmless: the second one changes no row and reports Unchanged.
Result<FavouriteOutcome> Store::changeFavourite(const std::string& udid, const std::string& platform, int64_t id,
                                                FavouriteChange change)
{
    bool adding = change == FavouriteChange::Add;
    return guarded<FavouriteOutcome>(Access::Write, adding ? "add favourite" : "remove favourite",
                                     [&](SQLite::Database& db) -> Result<FavouriteOutcome> {
        auto table = tableOf(platform);
        if (!table)
            return Failure{"unknown platform"};
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        if (!catalogueSeedExists(db, *table, id))
            return FavouriteOutcome::UnknownSeed;
        SQLite::Statement mark(db, adding ? "INSERT OR IGNORE INTO favourites(udid, platform, seed_id) VALUES(?, ?, ?)"
                                          : "DELETE FROM favourites WHERE udid = ? AND platform = ? AND seed_id = ?");
        mark.bind(1, udid);
        mark.bind(2, platform);
        mark.bind(3, id);
        // Zero changed rows means the favourite was already there, or already gone. Stopping here
        // keeps the seed's counter in step with the rows, so pressing twice does not count twice.
        if (mark.exec() == 0)
            return FavouriteOutcome::Unchanged;
        // Removal stops at zero, because the counter can also be set by insertSeeds and may be
        // lower than the number of stored favourites.
        SQLite::Statement count(db, "UPDATE " + *table +
                                        (adding ? " SET favourited = favourited + 1 WHERE id = ?"
                                                : " SET favourited = MAX(favourited - 1, 0) WHERE id = ?"));
        count.bind(1, id);
        count.exec();
        transaction.commit();
        ++m_connection->catalogueGeneration;
        return FavouriteOutcome::Changed;
    });
}

Result<std::optional<std::string>> Store::nickname(const std::string& udid)
{
    return guarded<std::optional<std::string>>(Access::Read, "read nickname", [&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT nickname FROM nicknames WHERE udid = ?");
        query.bind(1, udid);
        return query.executeStep() ? std::optional<std::string>(query.getColumn(0).getString()) : std::nullopt;
    });
}

// Names are unique regardless of case: if one device holds "Star", another asking for "star" gets
// Taken, while the holder may change the spelling. With one row per udid, claiming a new name
// releases the old one. Comments already written keep the name they were stored with.
Result<NicknameOutcome> Store::claimNickname(const std::string& udid, const std::string& nickname)
{
    return guarded<NicknameOutcome>(Access::Write, "claim nickname", [&](SQLite::Database& db) {
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement holder(db, "SELECT udid FROM nicknames WHERE nickname = ? COLLATE NOCASE");
        holder.bind(1, nickname);
        if (holder.executeStep() && holder.getColumn(0).getString() != udid)
            return NicknameOutcome::Taken;
        SQLite::Statement upsert(db, "INSERT INTO nicknames(udid, nickname) VALUES(?, ?)"
                                     " ON CONFLICT(udid) DO UPDATE SET nickname = excluded.nickname");
        upsert.bind(1, udid);
        upsert.bind(2, nickname);
        upsert.exec();
        transaction.commit();
        return NicknameOutcome::Claimed;
    });
}

namespace {

// Opens no transaction of its own; the callers supply one. The nickname argument is what gets
// stored, not comment.nickname, so that addComment can pass the registered spelling.
void insertComment(SQLite::Database& db, const CommentRecord& comment, const std::string& nickname)
{
    SQLite::Statement insert(db, "INSERT INTO comments(platform, seed_key, udid, nickname, message, seed, version)"
                                 " VALUES(?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, comment.platform);
    insert.bind(2, comment.key.text());
    insert.bind(3, comment.udid);
    insert.bind(4, nickname);
    insert.bind(5, comment.message);
    insert.bind(6, comment.seed);
    insert.bind(7, comment.version);
    insert.exec();
}

} // namespace

Result<CommentOutcome> Store::addComment(const CommentRecord& comment)
{
    return guarded<CommentOutcome>(Access::Write, "add comment", [&](SQLite::Database& db) -> Result<CommentOutcome> {
        auto table = tableOf(comment.platform);
        if (!table)
            return Failure{"unknown platform"};
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        // The nickname must be the sender's own; comparing without case matches how names are kept unique.
        SQLite::Statement owner(db, "SELECT nickname FROM nicknames WHERE udid = ? AND nickname = ? COLLATE NOCASE");
        owner.bind(1, comment.udid);
        owner.bind(2, comment.nickname);
        if (!owner.executeStep())
            return CommentOutcome::NotOwner;
        // Takes the spelling from the nicknames table, so a comment sent as "star" by the holder
        // of "Star" is shown as "Star".
        std::string nickname = owner.getColumn(0).getString();
        if (!seedExists(db, comment.platform, *table, comment.key))
            return CommentOutcome::UnknownSeed;
        insertComment(db, comment, nickname);
        transaction.commit();
        return CommentOutcome::Added;
    });
}

// Stores a batch as given, all or nothing, without the nickname, platform and seed checks that
// addComment makes. The caller must be sure of the records beforehand.
Status Store::insertComments(const std::vector<CommentRecord>& comments)
{
    return guarded<Done>(Access::Write, "insert comments", [&](SQLite::Database& db) {
        SQLite::Transaction transaction(db);
        for (const CommentRecord& comment : comments)
            insertComment(db, comment, comment.nickname);
        transaction.commit();
        return Done{};
    });
}

// Returns the oldest comment first; the comments_by_seed index covers both the filter and this
// order. An unknown platform simply gives an empty list.
Result<std::vector<Comment>> Store::comments(const std::string& platform, SeedKey key)
{
    return guarded<std::vector<Comment>>(Access::Read, "read comments", [&](SQLite::Database& db) {
        std::vector<Comment> comments;
        SQLite::Statement query(db, "SELECT nickname, message FROM comments WHERE platform = ? AND seed_key = ? ORDER BY id");
        query.bind(1, platform);
        query.bind(2, key.text());
        while (query.executeStep())
            comments.push_back({query.getColumn(0).getString(), query.getColumn(1).getString()});
        return comments;
    });
}

Result<int64_t> Store::addNews(const NewsItem& item)
{
    return guarded<int64_t>(Access::Write, "add news", [&](SQLite::Database& db) {
        SQLite::Transaction transaction(db);
        SQLite::Statement insert(db, "INSERT INTO news(header, news, date) VALUES(?, ?, ?)");
        insert.bind(1, item.header);
        insert.bind(2, item.news);
        insert.bind(3, item.date);
        insert.exec();
        // SQLite keeps the last row id per connection. The writer's lock is held here, so no other
        // insert can come between and change it.
        int64_t id = db.getLastInsertRowid();
        transaction.commit();
        return id;
    });
}

Result<std::vector<NewsItem>> Store::news()
{
    return guarded<std::vector<NewsItem>>(Access::Read, "read news", [](SQLite::Database& db) {
        std::vector<NewsItem> items;
        SQLite::Statement query(db, "SELECT id, header, news, date FROM news ORDER BY id DESC");
        while (query.executeStep()) {
            items.push_back({query.getColumn(0).getInt64(), query.getColumn(1).getString(),
                             query.getColumn(2).getString(), query.getColumn(3).getString()});
        }
        return items;
    });
}

// Inserts the row first because the pictures can only be placed once the upload has an id. It then
// lets the callback place them and stores the file name and picture count the callback left in the
// draft. If the callback fails or throws, the row is rolled back.
Result<UploadRecord> Store::addUpload(UploadRecord draft, const std::function<Status(UploadRecord&)>& placePictures)
{
    return guarded<UploadRecord>(Access::Write, "add upload", [&](SQLite::Database& db) -> Result<UploadRecord> {
        if (!platformKey(draft.platform))
            return Failure{"unknown platform"};
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement insert(db, "INSERT INTO uploads(platform, seed, user, directions, filename, header, pictures,"
                                     " votes, stars, version, date, status, udid) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)");
        insert.bind(1, draft.platform);
        insert.bind(2, draft.seed);
        insert.bind(3, draft.user);
        insert.bind(4, draft.directions);
        insert.bind(5, draft.filename);
        insert.bind(6, draft.header);
        insert.bind(7, draft.pictures);
        insert.bind(8, draft.votes);
        insert.bind(9, draft.stars);
        insert.bind(10, draft.version);
        insert.bind(11, draft.date);
        insert.bind(12, std::string(moderationText(draft.status)));
        insert.bind(13, draft.udid);
        insert.exec();
        draft.id = db.getLastInsertRowid();
        // The callback runs with the writer locked and a transaction open. It must not call a
        // Store method that writes, which would deadlock, and while it works all other writes
        // wait.
        if (auto placed = placePictures(draft); !placed)
            return Failure{placed.error()};
        // Only these two fields are saved again. Other changes the callback makes to the draft
        // would appear in the returned record but not in the database.
        SQLite::Statement name(db, "UPDATE uploads SET filename = ?, pictures = ? WHERE id = ?");
        name.bind(1, draft.filename);
        name.bind(2, draft.pictures);
        name.bind(3, draft.id);
        name.exec();
        transaction.commit();
        return draft;
    });
}

// Finds an upload whatever its moderation status, unlike approvedUploads.
Result<std::optional<UploadRecord>> Store::upload(int64_t id)
{
    return guarded<std::optional<UploadRecord>>(Access::Read, "read upload", [&](SQLite::Database& db) {
        SQLite::Statement query(db, std::string("SELECT ") + kUploadColumns + " FROM uploads WHERE id = ?");
        query.bind(1, id);
        return query.executeStep() ? std::optional<UploadRecord>(readUpload(query)) : std::nullopt;
    });
}

Result<ModerationOutcome> Store::moderate(int64_t id, Moderation status)
{
    return guarded<ModerationOutcome>(Access::Write, "moderate upload", [&](SQLite::Database& db) {
        SQLite::Transaction transaction(db);
        SQLite::Statement update(db, "UPDATE uploads SET status = ? WHERE id = ?");
        update.bind(1, std::string(moderationText(status)));
        update.bind(2, id);
        // SQLite counts matched rows, even if the value stays the same, so zero means there is no
        // such id. Setting the status an upload already has therefore reports Changed.
        if (update.exec() == 0)
            return ModerationOutcome::UnknownUpload;
        transaction.commit();
        return ModerationOutcome::Changed;
    });
}

// Returns one page of approved uploads together with the total across all pages. An upload must
// have one of the versions and, if words are given, contain at least one of them in its
// directions. Rating order works in half stars: 13 stars from 3 votes give (52 + 3) / 6 = 9, which
// is 4.5. pop must not be negative, since SQLite takes a negative LIMIT as no limit.
Result<UploadPage> Store::approvedUploads(const std::string& platform, const UploadFilter& filter, int64_t start, int pop)
{
    return guarded<UploadPage>(Access::Read, "read uploads", [&](SQLite::Database& db) -> Result<UploadPage> {
        if (!platformKey(platform))
            return Failure{"unknown platform"};
        // No versions means no matches: the result is an empty page with a total of zero, not an
        // unfiltered list.
        if (filter.versions.empty())
            return UploadPage{};
        std::string where = " WHERE platform = ? AND status = 'approved' AND version IN (" +
                            placeholders(filter.versions.size()) + ")";
        if (!filter.words.empty()) {
            where += " AND (";
            for (std::size_t i = 0; i < filter.words.size(); ++i)
                where += i == 0 ? "directions LIKE ? ESCAPE '\\'" : " OR directions LIKE ? ESCAPE '\\'";
            where += ")";
        }
        // Shared by the count and the page query so that both see the same filter. It returns the
        // next free index: with two versions and one word it fills 1 to 4 and returns 5, so LIMIT
        // is bound at 5 and OFFSET at 6.
        auto bindFilter = [&](SQLite::Statement& statement) {
            int index = 1;
            statement.bind(index++, platform);
            for (const std::string& version : filter.versions)
                statement.bind(index++, version);
            for (const std::string& word : filter.words)
                statement.bind(index++, likePattern(word));
            return index;
        };

        // Rating: the average rounded to the nearest half with halves up, (4s + v) / 2v in whole numbers,
        // highest first; ties by votes; unrated uploads last.
        const char* order = filter.order == UploadOrder::Rating
                                ? " ORDER BY votes = 0, (4 * stars + votes) / (2 * MAX(votes, 1)) DESC, votes DESC, id"
                                : " ORDER BY id DESC";
        UploadPage page;
        SQLite::Statement count(db, "SELECT COUNT(*) FROM uploads" + where);
        bindFilter(count);
        count.executeStep();
        page.total = count.getColumn(0).getInt64();

        SQLite::Statement query(db, std::string("SELECT ") + kUploadColumns + " FROM uploads" + where + order +
                                        " LIMIT ? OFFSET ?");
        int index = bindFilter(query);
        query.bind(index++, pop);
        query.bind(index++, start);
        while (query.executeStep())
            page.records.push_back(readUpload(query));
        return page;
    });
}

Result<int64_t> Store::addSocialPost(const SocialPost& post)
{
    return guarded<int64_t>(Access::Write, "add social post", [&](SQLite::Database& db) {
        SQLite::Transaction transaction(db);
        SQLite::Statement insert(db, "INSERT INTO social_posts(message, link, picture, name, caption, description)"
                                     " VALUES(?, ?, ?, ?, ?, ?)");
        insert.bind(1, post.message);
        insert.bind(2, post.link);
        insert.bind(3, post.picture);
        insert.bind(4, post.name);
        insert.bind(5, post.caption);
        insert.bind(6, post.description);
        insert.exec();
        int64_t id = db.getLastInsertRowid();
        transaction.commit();
        return id;
    });
}

Result<int64_t> Store::countSocialPosts()
{
    return guarded<int64_t>(Access::Read, "count social posts", [](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT COUNT(*) FROM social_posts");
        query.executeStep();
        return query.getColumn(0).getInt64();
    });
}

// Writes a compact copy of the whole database to target. There is no Transaction here because
// SQLite refuses VACUUM inside one, and the call fails if target already exists with content.
// Writes through this Store wait until the copy is done, while reads carry on over their own
// connections.
Status Store::vacuumInto(const std::filesystem::path& target)
{
    return guarded<Done>(Access::Write, "copy store", [&](SQLite::Database& db) {
        SQLite::Statement vacuum(db, "VACUUM INTO ?");
        vacuum.bind(1, target.string());
        vacuum.exec();
        return Done{};
    });
}

// Reads the atomic directly, without a connection or a lock, so it is cheap to poll and does not
// wait for a running write. It covers changes made through this Store only; dataVersion reveals
// those made elsewhere.
uint64_t Store::catalogueGeneration() const
{
    return m_connection->catalogueGeneration.load();
}

// SQLite changes this number when another connection has committed to the file, but not for
// commits made on the connection that asks. Going through the writer therefore leaves out this
// Store's own changes. It also keeps the results comparable, because the number has meaning only
// within one connection and reads would rotate over several.
Result<int64_t> Store::dataVersion()
{
    return guarded<int64_t>(Access::Write, "read data version", [](SQLite::Database& db) {
        SQLite::Statement query(db, "PRAGMA data_version");
        query.executeStep();
        return query.getColumn(0).getInt64();
    });
}

} // namespace seedservice
