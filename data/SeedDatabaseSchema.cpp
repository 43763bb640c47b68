/*
 * Decides whether an open database has the shape the seed queries rely on.
 * checkSeedDatabaseSchema() first refuses views and triggers, then passes each platform table and
 * Versions to checkTable(), and returns the first failure. Its messages start with "it" or "its"
 * so that callers can put the file name in front.
 */
#include "data/SeedDatabaseSchema.hpp"

#include "data/ListQuery.hpp"
#include "data/Platform.hpp"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <set>
#include <string>
#include <vector>

namespace wk {
namespace {

// Drops the spaces before each name: "id, seed" gives "id" and "seed". A trailing comma adds no
// empty name.
std::vector<std::string> split(std::string_view list)
{
    std::vector<std::string> names;
    while (!list.empty()) {
        auto comma = list.find(',');
        auto name = list.substr(0, comma);
        while (name.starts_with(' '))
            name.remove_prefix(1);
        names.emplace_back(name);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return names;
}

Status checkTable(SQLite::Database& db, std::string_view table, const std::vector<std::string>& columns)
{
    std::string name(table);
    // SQLite matches table names without regard to ASCII case, so the lookup does the same.
    SQLite::Statement kind(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
    kind.bind(1, name);
    if (!kind.executeStep())
        return Status::failure("it has no table " + name);
    std::string sql = kind.getColumn(0).getString();
    // Virtual tables are also listed with type 'table', so only their SQL tells them apart.
    if (sql.size() >= 14 && sqlite3_strnicmp(sql.c_str(), "CREATE VIRTUAL", 14) == 0)
        return Status::failure("its " + name + " is not a plain table");

    std::set<std::string> present;
    // Names are lowered here, so the required columns must be given in lower case. Extra columns
    // are accepted.
    SQLite::Statement info(db, "SELECT lower(name) FROM pragma_table_info(?)");
    info.bind(1, name);
    while (info.executeStep())
        present.insert(info.getColumn(0).getString());
    for (const auto& column : columns)
        if (!present.contains(column))
            return Status::failure("its table " + name + " has no column " + column);
    return Status::success();
}

} // namespace

Status checkSeedDatabaseSchema(SQLite::Database& db)
{
    // An interrupted or unreadable schema query becomes a failure here instead of an exception.
    try {
        SQLite::Statement active(db, "SELECT type, name FROM sqlite_master WHERE type IN ('view', 'trigger') LIMIT 1");
        if (active.executeStep())
            return Status::failure("it holds the " + active.getColumn(0).getString() + " " +
                                   active.getColumn(1).getString());
        auto seedColumns = split(kSeedRowColumns);
        for (std::string_view platform : kPlatformKeys)
            if (Status table = checkTable(db, platform, seedColumns); !table)
                return table;
        return checkTable(db, "Versions", {"platform", "version", "latest"});
    } catch (const std::exception& e) {
        return Status::failure(std::string("its tables can't be read: ") + e.what());
    }
}

} // namespace wk
