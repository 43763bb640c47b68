#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <filesystem>
#include <initializer_list>
#include <random>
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

// A catalogue file whose PC table holds `rows` seeds spread over versions 1.7, 1.8 and 1.9, all of the
// category Caves, with ratings and favourite counts; iOS and Xbox are empty.
inline void writeLargeCatalogue(const std::filesystem::path& file, int rows)
{
    SQLite::Database db(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    createSeedTables(db, {"iOS", "Xbox"});
    const char* versions[] = {"1.7", "1.8", "1.9"};
    std::mt19937 random(3);
    SQLite::Transaction fill(db);
    SQLite::Statement insert(db, "INSERT INTO PC VALUES (?, ?, ?, 'someone', 'far away', ?, 2, ?, ?, ?, 'Caves', ?)");
    for (int id = 1; id <= rows; ++id) {
        int votes = static_cast<int>(random() % 50);
        insert.bind(1, id);
        insert.bind(2, "seed" + std::to_string(random()));
        insert.bind(3, "A world with a long title, number " + std::to_string(id));
        insert.bind(4, "shot" + std::to_string(id));
        insert.bind(5, votes);
        insert.bind(6, votes * (1 + static_cast<int>(random() % 5)));
        insert.bind(7, versions[random() % 3]);
        insert.bind(8, static_cast<int>(random() % 1000));
        insert.exec();
        insert.reset();
    }
    fill.commit();
}

} // namespace wk::bench
