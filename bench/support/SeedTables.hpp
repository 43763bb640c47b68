#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <initializer_list>
#include <string>

namespace wk::bench {

// The catalogue's PC table, and its versions 1.7 to 1.9 of which 1.8 and 1.9 are current; rows are the
// caller's. Further platforms get empty tables of the same columns.
inline void createSeedTables(SQLite::Database& db, std::initializer_list<const char*> emptyPlatforms = {})
{
    db.exec("CREATE TABLE PC(id INTEGER PRIMARY KEY, seed TEXT, header TEXT, user TEXT, directions TEXT,"
            " filename TEXT, pictures INTEGER, votes INTEGER, stars INTEGER, version TEXT, categories TEXT,"
            " favourited INTEGER)");
    for (const char* platform : emptyPlatforms)
        db.exec(std::string("CREATE TABLE ") + platform + " AS SELECT * FROM PC WHERE 0");
    db.exec("CREATE TABLE Versions(platform TEXT, version TEXT, latest INTEGER)");
    db.exec("INSERT INTO Versions VALUES ('PC','1.7',0),('PC','1.8',1),('PC','1.9',1)");
}

} // namespace wk::bench
