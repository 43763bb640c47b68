#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <string>
#include <string_view>

namespace seedservice {

// The catalogue tables the app downloads, created in the given schema ("main" or an attached copy).
std::string catalogueSchema(std::string_view schema);

// The service's own tables: devices, votes, favourites, nicknames, comments, uploads, news, feed posts,
// as the first stores had them.
extern const char* const kServiceSchema;

// How many of the latest changes to the uploads the change log keeps for kept lists to catch up with.
inline constexpr int kUploadChangesKept = 8192;

// Brings the service's tables from kServiceSchema up to date with the changes made since, each made
// once: the store counts them in its user_version. Runs inside the caller's transaction. A version
// below the latest stops there, as an older program would have left the file.
void upgradeServiceSchema(SQLite::Database& db, int version);
void upgradeServiceSchema(SQLite::Database& db);

// The latest user_version this program knows.
int serviceSchemaVersion();

} // namespace seedservice
