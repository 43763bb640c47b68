/*
 * Records one star vote per udid, platform and seed key, and keeps each seed's running vote count
 * and star sum in step with those rows. Rating checks the seed, reads the earlier vote, stores the
 * new one and adds only the difference to the totals. Reading a vote back uses the same lookup.
 */
#include "seedservice/core/Platforms.hpp"
#include "seedservice/store/StoreParts.hpp"

namespace seedservice {
namespace {

std::optional<int> voteOf(Connection& connection, const std::string& udid, const std::string& platform, SeedKey key)
{
    auto query = connection.prepared("SELECT stars FROM votes WHERE udid = ? AND platform = ? AND seed_key = ?");
    query->bind(1, udid);
    query->bind(2, platform);
    query->bind(3, key.text());
    return query->executeStep() ? std::optional<int>(query->getColumn(0).getInt()) : std::nullopt;
}

// Adds to a seed's vote count and star sum, in the catalogue or in the uploads.
void addToRating(Connection& connection, const std::string& table, SeedKey key, int votes, int stars)
{
    std::string target = key.kind == SeedKey::Kind::Catalogue ? table : std::string("uploads");
    // A table name can't be a bound parameter, so it is joined into the SQL; the values are still
    // bound.
    auto update = connection.prepared("UPDATE " + target + " SET votes = votes + ?, stars = stars + ? WHERE id = ?");
    update->bind(1, votes);
    update->bind(2, stars);
    update->bind(3, key.id);
    update->exec();
}

} // namespace

Result<RatingOutcome> SqliteStore::rate(const std::string& udid, const std::string& platform, SeedKey key, int stars)
{
    auto outcome = write<RatingOutcome>("rate", [&](Connection& connection) -> Result<RatingOutcome> {
        auto table = tableOf(platform);
        if (!table)
            return Failure{"unknown platform"};
        if (!seedExists(connection, platform, *table, key))
            return RatingOutcome::UnknownSeed;
        // Must be read before the upsert, which overwrites the old stars.
        std::optional<int> before = voteOf(connection, udid, platform, key);
        // The conflict target needs a unique index on exactly these three columns.
        auto upsert =
            connection.prepared("INSERT INTO votes(udid, platform, seed_key, stars) VALUES(?, ?, ?, ?)"
                                " ON CONFLICT(udid, platform, seed_key) DO UPDATE SET stars = excluded.stars");
        upsert->bind(1, udid);
        upsert->bind(2, platform);
        upsert->bind(3, key.text());
        upsert->bind(4, stars);
        upsert->exec();
        // A first vote of 4 adds 1 vote and 4 stars; changing it to 2 adds 0 and -2.
        addToRating(connection, *table, key, before ? 0 : 1, stars - before.value_or(0));
        return before ? RatingOutcome::Changed : RatingOutcome::Counted;
    });
    // Failures, unknown seeds and votes on uploads leave the catalogue's counts as they were.
    if (outcome && outcome.value() != RatingOutcome::UnknownSeed && key.kind == SeedKey::Kind::Catalogue)
        m_parts->catalogueChanged(CatalogueChange::Counts);
    return outcome;
}

// An empty optional in a successful result means no vote; unlike rate, this doesn't check the
// platform or seed.
Result<std::optional<int>> SqliteStore::ownVote(const std::string& udid, const std::string& platform, SeedKey key)
{
    return read<std::optional<int>>("read vote",
                                    [&](Connection& connection) { return voteOf(connection, udid, platform, key); });
}

} // namespace seedservice
