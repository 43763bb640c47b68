#include "seedservice/store/Connection.hpp"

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

} // namespace seedservice
