#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <string>

namespace wk::testing {

// The catalogue's four tables, empty, with the columns the app reads; a test adds rows or breaks them.
inline void createCatalogueTables(SQLite::Database& db)
{
    for (const char* platform : {"PC", "iOS", "Xbox"})
        db.exec(std::string("CREATE TABLE \"") + platform +
                "\"(id INTEGER PRIMARY KEY, seed TEXT, header TEXT, user TEXT, directions TEXT, filename TEXT,"
                " pictures INTEGER, votes INTEGER, stars INTEGER, version TEXT, categories TEXT,"
                " favourited INTEGER)");
    db.exec("CREATE TABLE Versions(platform TEXT, version TEXT, latest INTEGER)");
}

} // namespace wk::testing
