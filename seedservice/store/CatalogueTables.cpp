/*
 * Reads and writes the catalogue: one table of seeds per platform and one table of versions for
 * them all. Each method passes a lambda to read or write, which supplies the connection and
 * carries back a value or a Failure. Platform names are turned into table names by tableOf before
 * they reach the SQL, while values are bound as parameters. Successful writes of versions or seeds
 * are then reported through catalogueChanged.
 */
#include "seedservice/core/Platforms.hpp"
#include "seedservice/store/StoreParts.hpp"

namespace seedservice {
namespace {

// The step yields a row only if the pair exists, so its result is the answer. An unknown platform
// simply gives false.
bool versionKnown(Connection& connection, const std::string& platform, const std::string& version)
{
    auto query = connection.prepared("SELECT 1 FROM \"Versions\" WHERE platform = ? AND version = ?");
    query->bind(1, platform);
    query->bind(2, version);
    return query->executeStep();
}

void insertVersion(Connection& connection, const std::string& platform, const std::string& version, Latest latest)
{
    auto insert = connection.prepared("INSERT INTO \"Versions\"(platform, version, latest) VALUES(?, ?, ?)");
    insert->bind(1, platform);
    insert->bind(2, version);
    insert->bind(3, latest == Latest::Yes ? 1 : 0);
    insert->exec();
}

// Builds the inside of an IN list, one mark per value: a count of 3 gives "?,?,?".
std::string placeholders(std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += i == 0 ? "?" : ",?";
    return text;
}

} // namespace

Status SqliteStore::addVersion(const VersionRecord& version)
{
    auto added = write<bool>("add version", [&](Connection& connection) -> Result<bool> {
        // Checked here because versions share one table, so no table lookup would catch an unknown
        // platform.
        if (!platformKey(version.platform))
            return Failure{"unknown platform"};
        insertVersion(connection, version.platform, version.version, version.latest);
        return true;
    });
    // Reported only after write has returned successfully, so a failed insert announces no change.
    if (added)
        m_parts->catalogueChanged(CatalogueChange::Seeds);
    return statusOf(added);
}

Result<std::vector<VersionRecord>> SqliteStore::versions()
{
    return read<std::vector<VersionRecord>>("read versions", [](Connection& connection) {
        std::vector<VersionRecord> versions;
        // SQL promises no order without this; rowid order keeps the list the same from call to
        // call.
        auto query = connection.prepared("SELECT platform, version, latest FROM \"Versions\" ORDER BY rowid");
        while (query->executeStep()) {
            // Any stored value other than 1 reads as not latest.
            versions.push_back({query->getColumn(0).getString(), query->getColumn(1).getString(),
                                query->getColumn(2).getInt() == 1 ? Latest::Yes : Latest::No});
        }
        return versions;
    });
}

Result<bool> SqliteStore::isVersionOf(const std::string& platform, const std::string& version)
{
    return read<bool>("read versions",
                      [&](Connection& connection) { return versionKnown(connection, platform, version); });
}

// Handles the seeds in order and stops at the first one it cannot accept. The caller chooses
// whether an unknown version is refused or added on the way. On success the result is the number
// of seeds passed in, counting those that replaced a row.
Result<int> SqliteStore::insertSeeds(const std::vector<SeedRecord>& seeds, UnknownVersions unknown)
{
    auto inserted = write<int>("insert seeds", [&](Connection& connection) -> Result<int> {
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            const SeedRecord& seed = seeds[i];
            auto table = tableOf(seed.platform);
            // Messages count from 1, so the seed at index 0 is reported as "seed 1".
            if (!table)
                return Failure{"seed " + std::to_string(i + 1) + ": unknown platform"};
            if (!versionKnown(connection, seed.platform, seed.version)) {
                if (unknown == UnknownVersions::Refuse)
                    return Failure{"seed " + std::to_string(i + 1) + ": unknown version " + seed.version};
                // Added before the next seed is looked at, so a second seed of the same new
                // version finds it and does not insert it again. It is never marked as latest this
                // way.
                insertVersion(connection, seed.platform, seed.version, Latest::No);
            }
            // A table name cannot be a bound parameter, so it is joined into the text. On a key
            // conflict REPLACE deletes the old row and inserts this one, so columns are not merged
            // with what was there.
            auto insert = connection.prepared("INSERT OR REPLACE INTO " + *table +
                                              "(id, seed, header, user, directions, filename, pictures, votes, stars,"
                                              " version, categories, favourited) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)");
            // Only a positive id asks for a particular row; zero or less is left unbound.
            if (seed.id > 0)
                insert->bind(1, seed.id);
            insert->bind(2, seed.seed);
            insert->bind(3, seed.header);
            insert->bind(4, seed.user);
            insert->bind(5, seed.directions);
            insert->bind(6, seed.filename);
            insert->bind(7, seed.pictures);
            insert->bind(8, seed.votes);
            insert->bind(9, seed.stars);
            insert->bind(10, seed.version);
            insert->bind(11, seed.categories);
            insert->bind(12, seed.favourited);
            insert->exec();
        }
        return static_cast<int>(seeds.size());
    });
    if (inserted)
        m_parts->catalogueChanged(CatalogueChange::Seeds);
    return inserted;
}

// Keeps two outcomes apart: an unknown platform is a Failure, while an id with no row is a success
// holding an empty optional.
Result<std::optional<SeedRecord>> SqliteStore::seed(const std::string& platform, int64_t id)
{
    return read<std::optional<SeedRecord>>(
        "read seed", [&](Connection& connection) -> Result<std::optional<SeedRecord>> {
            auto table = tableOf(platform);
            if (!table)
                return Failure{"unknown platform"};
            auto query =
                connection.prepared("SELECT id, seed, header, user, directions, filename, pictures, votes, stars,"
                                    " version, categories, favourited FROM " +
                                    *table + " WHERE id = ?");
            query->bind(1, id);
            if (!query->executeStep())
                return std::optional<SeedRecord>{};
            SeedRecord seed;
            // The platform is not read from the row, because the choice of table already implies
            // it.
            seed.platform = platform;
            // Columns are read by position from 0, so this list must keep the order of the SELECT;
            // bound parameters count from 1.
            seed.id = query->getColumn(0).getInt64();
            seed.seed = query->getColumn(1).getString();
            seed.header = query->getColumn(2).getString();
            seed.user = query->getColumn(3).getString();
            seed.directions = query->getColumn(4).getString();
            seed.filename = query->getColumn(5).getString();
            seed.pictures = query->getColumn(6).getInt();
            seed.votes = query->getColumn(7).getInt();
            seed.stars = query->getColumn(8).getInt();
            seed.version = query->getColumn(9).getString();
            seed.categories = query->getColumn(10).getString();
            seed.favourited = query->getColumn(11).getInt();
            return std::optional<SeedRecord>{std::move(seed)};
        });
}

Result<int64_t> SqliteStore::countSeeds(const std::string& platform)
{
    return read<int64_t>("count seeds", [&](Connection& connection) -> Result<int64_t> {
        auto table = tableOf(platform);
        if (!table)
            return Failure{"unknown platform"};
        auto query = connection.prepared("SELECT COUNT(*) FROM " + *table);
        // COUNT(*) yields one row even for an empty table, so there is a column to read without
        // testing the step.
        query->executeStep();
        return query->getColumn(0).getInt64();
    });
}

// Tells whether the same seed text is already present for one of the given versions, either in the
// platform's catalogue table or among its uploads. Uploads count only while pending or approved,
// so one with another status does not block the seed.
Result<bool> SqliteStore::seedTaken(const std::string& platform, const std::string& seed,
                                    const std::vector<std::string>& versions)
{
    return read<bool>("check seed", [&](Connection& connection) -> Result<bool> {
        auto table = tableOf(platform);
        if (!table)
            return Failure{"unknown platform"};
        // With no versions to match nothing can be taken, so the query is skipped.
        if (versions.empty())
            return false;
        std::string in = placeholders(versions.size());
        auto query =
            connection.prepared("SELECT EXISTS(SELECT 1 FROM " + *table + " WHERE seed = ? AND version IN (" + in +
                                ")) OR EXISTS(SELECT 1 FROM uploads WHERE platform = ? AND seed = ?"
                                " AND status IN ('pending', 'approved') AND version IN (" +
                                in + "))");
        // Binding follows the order of the marks in the text. With two versions there are seven:
        // seed at 1, versions at 2 and 3, platform at 4, seed at 5, versions again at 6 and 7.
        int index = 1;
        query->bind(index++, seed);
        for (const std::string& version : versions)
            query->bind(index++, version);
        // The uploads table holds several platforms, so this half also needs the platform, which
        // the catalogue half gets from its table name.
        query->bind(index++, platform);
        query->bind(index++, seed);
        for (const std::string& version : versions)
            query->bind(index++, version);
        query->executeStep();
        return query->getColumn(0).getInt() != 0;
    });
}

} // namespace seedservice
