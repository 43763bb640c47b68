#include "seedservice/store/Connection.hpp"

#include <sqlite3.h>

namespace seedservice {

Connection::Connection(const std::filesystem::path& file, int flags)
    : m_db(file.string(), flags)
{
    m_db.setBusyTimeout(5000);
}

Prepared Connection::prepared(const std::string& sql)
{
    auto found = m_statements.find(sql);
    if (found == m_statements.end())
        found = m_statements.emplace(sql, std::make_unique<SQLite::Statement>(m_db, sql)).first;
    SQLite::Statement& statement = *found->second;
    statement.tryReset();
    statement.clearBindings();
    return Prepared(statement);
}

void Connection::holdSnapshotAt(std::optional<uint64_t> stamp)
{
    if (m_snapshotAt == stamp)
        return;
    if (m_snapshotAt) {
        m_snapshotAt.reset();
        try {
            prepared("COMMIT")->exec();
        } catch (const std::exception&) {
            // A read transaction has nothing to lose; a failed statement may have ended it already.
        }
        if (!sqlite3_get_autocommit(m_db.getHandle()))
            sqlite3_exec(m_db.getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    if (stamp) {
        // The snapshot itself begins at the first read, after the stamp was taken, so it is at least as
        // new as the stamp says.
        prepared("BEGIN")->exec();
        m_snapshotAt = stamp;
    }
}

} // namespace seedservice
