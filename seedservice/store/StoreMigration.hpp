#pragma once

#include "seedservice/core/Failure.hpp"

#include <filesystem>
#include <functional>
#include <string>

namespace seedservice {

// Moves every row of a SQLite store file into an empty PostgreSQL store (its tables made first when
// missing), in one transaction: all rows arrive or none. Each table is counted on both sides once
// copied, and said through progress as "TABLE: N rows"; the answer says how many rows in all and how
// long it took. The SQLite file is only read, as of one snapshot, so the service may go on meanwhile.
Result<std::string> migrateStore(const std::filesystem::path& sqliteFile, const std::string& postgresUrl,
                                 const std::function<void(const std::string&)>& progress);

} // namespace seedservice
