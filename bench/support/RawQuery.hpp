#pragma once

#include "data/Paging.hpp"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wk::bench {

// Runs a list query straight through sqlite3, as the yardstick for a list's entry: the unpaged id query
// keeps every id, a paged one reads the first page's every column as the app reads them into its rows.
inline std::size_t runQuery(sqlite3* db, const std::string& sql, const std::vector<std::string>& values, bool paged)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, (paged ? sql + " LIMIT ? OFFSET ?" : sql).c_str(), -1, &statement, nullptr);
    int index = 1;
    for (const std::string& value : values)
        sqlite3_bind_text(statement, index++, value.c_str(), -1, SQLITE_TRANSIENT);
    if (paged) {
        sqlite3_bind_int64(statement, index++, Paging::kFirstPageLimit);
        sqlite3_bind_int64(statement, index, 0);
    }
    std::size_t rows = 0;
    std::vector<std::int64_t> ids;
    std::vector<std::string> texts;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        if (!paged) {
            ids.push_back(sqlite3_column_int64(statement, 0));
            continue;
        }
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            if (const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column)))
                texts.emplace_back(text);
        }
    }
    sqlite3_finalize(statement);
    return rows;
}

} // namespace wk::bench
