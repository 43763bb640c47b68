/*
 * The PostgreSQL counterpart of the SQLite session methods, with the same results for the same
 * calls. Each change runs through write, which commits when the operation succeeds and rolls back
 * when a statement throws; the check for a live session goes through read.
 */
#include "seedservice/store/PgStoreParts.hpp"

namespace seedservice {

Status PostgresStore::openAdminSession(const std::string& digest, int64_t expires, int64_t now, int kept)
{
    return statusOf(write<bool>("open admin session", [&](PgSession& session) {
        session.exec("DELETE FROM admin_sessions WHERE expires <= $1", now);
        // The digest is the primary key, so a repeated one makes this throw, and the deletion
        // above is undone with it.
        session.exec("INSERT INTO admin_sessions(digest, expires) VALUES($1, $2)", digest, expires);
        // Logging in again and again cannot fill the table.
        session.exec("DELETE FROM admin_sessions WHERE digest NOT IN (SELECT digest FROM admin_sessions"
                     " ORDER BY expires DESC, digest LIMIT $1)",
                     kept);
        // Only fills the result type; failures arrive as exceptions, which write turns into a
        // Failure.
        return true;
    }));
}

Result<bool> PostgresStore::adminSessionLive(const std::string& digest, int64_t now)
{
    return read<bool>("read admin session", [&](PgSession& session) {
        // Any row means the session is live; at expires = now there is none.
        return !session.exec("SELECT 1 FROM admin_sessions WHERE digest = $1 AND expires > $2", digest, now).empty();
    });
}

Status PostgresStore::closeAdminSession(const std::string& digest)
{
    return statusOf(write<bool>("close admin session", [&](PgSession& session) {
        session.exec("DELETE FROM admin_sessions WHERE digest = $1", digest);
        return true;
    }));
}

Status PostgresStore::setAdminNotice(const std::string& digest, const std::string& notice)
{
    return statusOf(write<bool>("set admin notice", [&](PgSession& session) {
        session.exec("UPDATE admin_sessions SET notice = $1 WHERE digest = $2", notice, digest);
        return true;
    }));
}

Result<std::string> PostgresStore::takeAdminNotice(const std::string& digest, int64_t now)
{
    return write<std::string>("take admin notice", [&](PgSession& session) {
        // The old value, read in the same statement that clears it.
        pqxx::result rows = session.exec("UPDATE admin_sessions s SET notice = '' FROM admin_sessions o"
                                         " WHERE s.digest = $1 AND o.digest = s.digest AND s.expires > $2"
                                         " RETURNING o.notice",
                                         digest, now);
        // No row means an unknown or expired session. The column is NOT NULL, so the conversion
        // always has a text to read.
        return rows.empty() ? std::string() : rows[0][0].as<std::string>();
    });
}

} // namespace seedservice
