/*
 * Keeps moderators' login sessions in the admin_sessions table of the SQLite store, each row
 * holding a digest, an expiry and a notice waiting to be shown. Opening a session also prunes the
 * table, so it needs no separate cleanup. The methods take the current time from the caller and
 * read no clock, so expiries and now must be in the same unit. A notice lives on its session's row
 * and goes when that row is deleted.
 */
#include "seedservice/store/StoreParts.hpp"

namespace seedservice {

Status SqliteStore::openAdminSession(const std::string& digest, int64_t expires, int64_t now, int kept)
{
    return statusOf(write<bool>("open admin session", [&](Connection& connection) {
        // A session whose expiry equals now is already over, which agrees with the strict
        // comparison in adminSessionLive.
        auto expired = connection.prepared("DELETE FROM admin_sessions WHERE expires <= ?");
        expired->bind(1, now);
        expired->exec();
        auto insert = connection.prepared("INSERT INTO admin_sessions(digest, expires) VALUES(?, ?)");
        insert->bind(1, digest);
        insert->bind(2, expires);
        insert->exec();
        // Logging in again and again cannot fill the table.
        auto crowded = connection.prepared("DELETE FROM admin_sessions WHERE digest NOT IN (SELECT digest FROM"
                                           " admin_sessions ORDER BY expires DESC, digest LIMIT ?)");
        // With kept = 3 and five sessions left, the two that expire soonest go; the digest settles
        // ties. The new row is ranked with the others.
        crowded->bind(1, kept);
        crowded->exec();
        return true;
    }));
}

Result<bool> SqliteStore::adminSessionLive(const std::string& digest, int64_t now)
{
    return read<bool>("read admin session", [&](Connection& connection) {
        auto query = connection.prepared("SELECT 1 FROM admin_sessions WHERE digest = ? AND expires > ?");
        query->bind(1, digest);
        query->bind(2, now);
        return query->executeStep();
    });
}

Status SqliteStore::closeAdminSession(const std::string& digest)
{
    return statusOf(write<bool>("close admin session", [&](Connection& connection) {
        auto remove = connection.prepared("DELETE FROM admin_sessions WHERE digest = ?");
        remove->bind(1, digest);
        remove->exec();
        return true;
    }));
}

Status SqliteStore::setAdminNotice(const std::string& digest, const std::string& notice)
{
    return statusOf(write<bool>("set admin notice", [&](Connection& connection) {
        // A digest without a row changes nothing and still counts as success.
        auto update = connection.prepared("UPDATE admin_sessions SET notice = ? WHERE digest = ?");
        update->bind(1, notice);
        update->bind(2, digest);
        update->exec();
        return true;
    }));
}

Result<std::string> SqliteStore::takeAdminNotice(const std::string& digest, int64_t now)
{
    return write<std::string>("take admin notice", [&](Connection& connection) {
        auto query = connection.prepared("SELECT notice FROM admin_sessions WHERE digest = ? AND expires > ?");
        query->bind(1, digest);
        query->bind(2, now);
        // An unknown or expired session gives an empty text, just like a session with no notice.
        if (!query->executeStep())
            return std::string();
        std::string notice = query->getColumn(0).getString();
        auto clear = connection.prepared("UPDATE admin_sessions SET notice = '' WHERE digest = ?");
        clear->bind(1, digest);
        clear->exec();
        return notice;
    });
}

} // namespace seedservice
