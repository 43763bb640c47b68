#pragma once

#include "platform/core/Result.hpp"

namespace SQLite {
class Database;
}

namespace wk {

// Whether a seed database holds what the app reads: the tables "PC", "iOS", "Xbox" with every column of a
// SeedRow and "Versions" with platform, version and latest, all of them real tables. A view or a trigger
// anywhere in the file refuses it, since either can make a plain read run without end.
Status checkSeedDatabaseSchema(SQLite::Database& db);

} // namespace wk
