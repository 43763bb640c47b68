#pragma once

#include <pqxx/pqxx>

namespace seedservice {

// Creates the store's tables in an empty database, or brings an older one up to date: each change is
// made once, in order, and the database counts those made in schema_version. Processes starting
// together take turns, so no change is made twice. A version below the latest stops there, as an
// older program would have left the database.
void upgradePostgresSchema(pqxx::connection& connection, int version);
void upgradePostgresSchema(pqxx::connection& connection);

// The latest schema version this program knows.
int postgresSchemaVersion();

} // namespace seedservice
