#include "seedservice/store/PostgresStore.hpp"

#include "data/Platform.hpp"
#include "seedservice/core/Platforms.hpp"
#include "seedservice/store/PgSchema.hpp"
#include "seedservice/store/PgStoreParts.hpp"
#include "seedservice/store/Schema.hpp"

#include <SQLiteCpp/SQLiteCpp.h>

#include <mutex>

namespace seedservice {

PgScope& currentPgScope()
{
    thread_local PgScope scope;
    return scope;
}

Result<std::unique_ptr<StoreEngine>> PostgresStore::open(const std::string& url, int connections)
{
    try {
        {
            pqxx::connection connection(url);
            upgradePostgresSchema(connection);
        }
        return std::unique_ptr<StoreEngine>(new PostgresStore(url, connections));
    } catch (const std::exception& error) {
        // libpq's message names the server and the user, never the password.
        return Failure{std::string("cannot open the PostgreSQL store: ") + error.what()};
    }
}

PostgresStore::PostgresStore(const std::string& url, int connections)
    : m_pool(url, static_cast<std::size_t>(std::max(connections, 1)))
    , m_url(url)
    , m_groups(static_cast<std::size_t>(std::max(connections, 1)))
{}

PostgresStore::~PostgresStore() { m_groups.stop(); }

bool pgCatalogueSeedExists(PgSession& session, const std::string& table, int64_t id)
{
    return !session.exec("SELECT 1 FROM " + table + " WHERE id = $1", id).empty();
}

bool pgSeedExists(PgSession& session, const std::string& platform, const std::string& table, SeedKey key)
{
    if (key.kind == SeedKey::Kind::Catalogue)
        return pgCatalogueSeedExists(session, table, key.id);
    return !session
                .exec("SELECT 1 FROM uploads WHERE id = $1 AND platform = $2 AND status = 'approved'", key.id, platform)
                .empty();
}

std::string pgCountedSeeds(const std::string& table)
{
    // A favourite count is never below nothing, as on the SQLite store (which clamps it at each removal,
    // where this clamps the sum); a count that was never set stays unset.
    return "SELECT s.id, s.seed, s.header, s.\"user\", s.directions, s.filename, s.pictures,"
           " s.votes + COALESCE(c.votes, 0), s.stars + COALESCE(c.stars, 0), s.version, s.categories,"
           " CASE WHEN c.favourited IS NULL THEN s.favourited ELSE GREATEST(s.favourited + c.favourited, 0) END"
           " FROM " +
        table +
        " s LEFT JOIN (SELECT id, SUM(votes) AS votes, SUM(stars) AS stars, SUM(favourited) AS favourited"
        " FROM catalogue_counts WHERE platform = $1 GROUP BY id) c ON c.id = s.id";
}

void pgAddToCounts(PgSession& session, const std::string& platform, int64_t id, int votes, int stars, int favourited)
{
    // Shares enough that the connections of several processes seldom meet on one.
    session.exec("INSERT INTO catalogue_counts AS c(platform, id, share, votes, stars, favourited)"
                 " VALUES($1, $2, pg_backend_pid() % 64, $3, $4, $5) ON CONFLICT(platform, id, share) DO UPDATE"
                 " SET votes = c.votes + excluded.votes, stars = c.stars + excluded.stars,"
                 " favourited = c.favourited + excluded.favourited",
                 platform, id, votes, stars, favourited);
}

void PostgresStore::catalogueChanged()
{
    if (PgScope& scope = currentPgScope(); scope.store == this && scope.catalogueTouched)
        *scope.catalogueTouched = true;
}

void PostgresStore::inWriterGroup(std::function<void()> work, std::function<void(const Status&)> committed)
{
    // One transaction per group: the server commits many connections' transactions together itself.
    ++m_queued;
    m_groups.post([this, work = std::move(work), committed = std::move(committed)] {
        --m_queued;
        auto done = write<bool>("write", [&](PgSession&) {
            work();
            return true;
        });
        committed(statusOf(done));
    });
}

std::size_t PostgresStore::writerQueueDepth() { return m_queued.load(); }

uint64_t PostgresStore::catalogueGeneration() const { return m_catalogueGeneration.load() + m_sharedCatalogue.load(); }

uint64_t PostgresStore::seedGeneration() const { return m_sharedSeeds.load(); }

Result<int64_t> PostgresStore::dataVersion()
{
    // The database's counters, which every process's commits move: changes to seeds and versions are
    // the data version, as another process's changes are on SQLite; those to counts join the
    // catalogue generation, which may wait for the export interval.
    return read<int64_t>("read data version", [this](PgSession& session) {
        pqxx::result counters =
            session.exec("SELECT (SELECT SUM(n) FROM seed_generation), (SELECT SUM(n) FROM catalogue_generation)");
        int64_t seeds = integerOf(counters[0][0]);
        m_sharedSeeds = static_cast<uint64_t>(seeds);
        m_sharedCatalogue = static_cast<uint64_t>(integerOf(counters[0][1]));
        return seeds;
    });
}

bool PostgresStore::exportsCatalogue()
{
    // A lock of the session, not of a transaction: held as long as this connection lives.
    constexpr int64_t kExportLock = 0x776b6578706f;
    std::lock_guard lock(m_exportMutex);
    try {
        if (m_exportTurn) {
            // A connection the server dropped has lost the lock with it.
            pqxx::nontransaction check(*m_exportTurn);
            check.exec("SELECT 1");
            return true;
        }
        auto connection = std::make_unique<pqxx::connection>(m_url);
        pqxx::nontransaction ask(*connection);
        if (!ask.exec("SELECT pg_try_advisory_lock(" + std::to_string(kExportLock) + ")")[0][0].as<bool>())
            return false;
        m_exportTurn = std::move(connection);
        return true;
    } catch (const std::exception&) {
        m_exportTurn.reset();
        return false;
    }
}

namespace {

// Which of the catalogue's columns hold numbers.
constexpr bool kSeedNumbers[] = {true, false, false, false, false, false, true, true, true, false, false, true};

void bindField(SQLite::Statement& insert, int index, const pqxx::field& field, bool number)
{
    if (field.is_null())
        insert.bind(index);
    else if (number)
        insert.bind(index, field.as<int64_t>());
    else
        insert.bind(index, field.c_str());
}

} // namespace

Status PostgresStore::copyCatalogue(const std::filesystem::path& target)
{
    try {
        SQLite::Database copy(target.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // The copy is renamed into place only once complete, so it needs no journal of its own.
        copy.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
        SQLite::Transaction writing(copy);
        // As the SQLite store's copies: versions keep their key, so a delta between two copies can name
        // each row and the rows keep their order.
        copy.exec("CREATE TABLE \"Versions\"(id INTEGER PRIMARY KEY, platform TEXT, version TEXT, latest INTEGER)");
        copy.exec(catalogueSchema("main"));
        auto lease = m_pool.acquire();
        // One snapshot for every table, so the copy is the catalogue as of one moment.
        PgSnapshot snapshot(lease->raw());
        for (std::string_view platform : wk::kPlatformKeys) {
            std::string table = "\"" + std::string(platform) + "\"";
            SQLite::Statement insert(copy, "INSERT INTO " + table + " VALUES(?,?,?,?,?,?,?,?,?,?,?,?)");
            pqxx::result rows = snapshot.exec_params(pgCountedSeeds(table) + " ORDER BY s.id", std::string(platform));
            for (const pqxx::row& row : rows) {
                for (int column = 0; column < 12; ++column)
                    bindField(insert, column + 1, row[column], kSeedNumbers[column]);
                insert.exec();
                insert.reset();
            }
        }
        SQLite::Statement version(copy, "INSERT INTO \"Versions\"(id, platform, version, latest) VALUES(?,?,?,?)");
        for (const pqxx::row& row :
             snapshot.exec("SELECT id, platform, version, latest FROM \"Versions\" ORDER BY id")) {
            for (int column = 0; column < 4; ++column)
                bindField(version, column + 1, row[column], column == 0 || column == 3);
            version.exec();
            version.reset();
        }
        snapshot.commit();
        writing.commit();
        return Status::success();
    } catch (const std::exception& error) {
        return Failure{std::string("cannot copy the catalogue: ") + error.what()};
    }
}

} // namespace seedservice
