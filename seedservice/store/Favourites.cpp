/*
 * Adds or removes one device's favourite and keeps the seed's favourited count in step. Both
 * changes run in one write job, and the count moves only if the favourites row did. Only a real
 * change is then reported as a change of the catalogue's counts.
 */
#include "seedservice/core/Platforms.hpp"
#include "seedservice/store/StoreParts.hpp"

namespace seedservice {

Result<FavouriteOutcome> SqliteStore::changeFavourite(const std::string& udid, const std::string& platform, int64_t id,
                                                      FavouriteChange change)
{
    bool adding = change == FavouriteChange::Add;
    auto outcome = write<FavouriteOutcome>(
        adding ? "add favourite" : "remove favourite", [&](Connection& connection) -> Result<FavouriteOutcome> {
            auto table = tableOf(platform);
            if (!table)
                return Failure{"unknown platform"};
            if (!catalogueSeedExists(connection, *table, id))
                return FavouriteOutcome::UnknownSeed;
            auto mark =
                connection.prepared(adding ? "INSERT OR IGNORE INTO favourites(udid, platform, seed_id) VALUES(?, ?, ?)"
                                           : "DELETE FROM favourites WHERE udid = ? AND platform = ? AND seed_id = ?");
            mark->bind(1, udid);
            mark->bind(2, platform);
            mark->bind(3, id);
            // Rows changed: adding a favourite twice or removing an absent one gives 0, and
            // returning here stops a repeated request from counting twice.
            if (mark->exec() == 0)
                return FavouriteOutcome::Unchanged;
            // A table name cannot be bound, so it is joined in from tableOf. MAX stops a removal
            // at zero: 1 becomes 0, and 0 stays 0.
            auto count = connection.prepared("UPDATE " + *table +
                                             (adding ? " SET favourited = favourited + 1 WHERE id = ?"
                                                     : " SET favourited = MAX(favourited - 1, 0) WHERE id = ?"));
            count->bind(1, id);
            count->exec();
            return FavouriteOutcome::Changed;
        });
    if (outcome && outcome.value() == FavouriteOutcome::Changed)
        m_parts->catalogueChanged(CatalogueChange::Counts);
    return outcome;
}

} // namespace seedservice
