#include "seedservice/store/SqliteStore.hpp"

#include "seedservice/core/Platforms.hpp"
#include "seedservice/store/Schema.hpp"
#include "seedservice/store/StoreParts.hpp"

#include <sqlite3.h>

#include <mutex>

namespace seedservice {

Result<std::unique_ptr<StoreEngine>> SqliteStore::open(const std::filesystem::path& file)
{
    // SQLite's memory statistics take one global mutex on every allocation, which all readers fight over.
    static std::once_flag configured;
    std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    try {
        {
            // The schema and journal mode are in place before the writer and the readers open the file.
            SQLite::Database db(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            db.setBusyTimeout(5000);
            db.exec("PRAGMA journal_mode = WAL");
            // Immediate: two processes opening one store at once take turns rather than both upgrading it.
            SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
            db.exec(catalogueSchema("main"));
            db.exec(kServiceSchema);
            upgradeServiceSchema(db);
            transaction.commit();
        }
        auto parts = std::make_unique<Parts>(file);
        return std::unique_ptr<StoreEngine>(new SqliteStore(std::move(parts)));
    } catch (const std::exception& error) {
        return Failure{"cannot open store " + file.string() + ": " + error.what()};
    }
}

SqliteStore::SqliteStore(std::unique_ptr<Parts> parts)
    : m_parts(std::move(parts))
{}
SqliteStore::~SqliteStore() = default;

bool catalogueSeedExists(Connection& connection, const std::string& table, int64_t id)
{
    auto query = connection.prepared("SELECT 1 FROM " + table + " WHERE id = ?");
    query->bind(1, id);
    return query->executeStep();
}

bool seedExists(Connection& connection, const std::string& platform, const std::string& table, SeedKey key)
{
    if (key.kind == SeedKey::Kind::Catalogue)
        return catalogueSeedExists(connection, table, key.id);
    auto query = connection.prepared("SELECT 1 FROM uploads WHERE id = ? AND platform = ? AND status = 'approved'");
    query->bind(1, key.id);
    query->bind(2, platform);
    return query->executeStep();
}

void SqliteStore::inWriterGroup(std::function<void()> work, std::function<void(const Status&)> committed)
{
    m_parts->writer.submit(
        [work = std::move(work)](Connection&) {
            work();
            return true;
        },
        std::move(committed));
}

std::size_t SqliteStore::writerQueueDepth() { return m_parts->writer.queued(); }

uint64_t SqliteStore::catalogueGeneration() const { return m_parts->catalogueGeneration.load(); }

uint64_t SqliteStore::seedGeneration() const { return m_parts->seedGeneration.load(); }

Result<int64_t> SqliteStore::dataVersion()
{
    // Asked on the writer's connection, whose own commits leave it alone: it moves for other processes.
    return write<int64_t>("read data version", [](Connection& connection) {
        auto query = connection.prepared("PRAGMA data_version");
        query->executeStep();
        return query->getColumn(0).getInt64();
    });
}

bool SqliteStore::exportsCatalogue() { return true; }

std::optional<uint64_t> SqliteStore::commitStamp() { return m_parts->commits.stamp(); }

} // namespace seedservice
