/*
 * Resolves the list entry chosen in the app's state into the seed a page shows. A catalogue id is
 * looked up in the database, a favourite is looked up under its own platform, and an upload brings
 * its data along. A lookup that fails leaves the row empty instead of raising an error, so users
 * of the result must check the row first. Choosing a favourite can also change the app's platform,
 * which makes chooseShownSeed() more than a plain read.
 */
#include "screens/seed/ShownSeed.hpp"

#include "data/FavouritesFile.hpp"
#include "data/Platform.hpp"
#include "data/SeedDatabase.hpp"
#include "state/AppState.hpp"

#include <algorithm>
#include <iostream>

namespace wk {

namespace {

// Gives an upload the shape of a catalogue row, so the page reads both alike. The upload's date is
// not copied here; chooseShownSeed() keeps it beside the row.
SeedRow rowOf(const UploadRecord& upload)
{
    SeedRow row;
    row.id = upload.id;
    row.seed = upload.seed;
    row.header = upload.header;
    row.user = upload.user;
    row.directions = upload.directions;
    row.filename = upload.filename;
    row.pictures = upload.pictures;
    row.votes = upload.votes;
    row.stars = upload.stars;
    row.version = upload.version;
    return row;
}

// Opens the database for each read. One that cannot be opened is logged and gives no row, so the
// page treats the seed as one that is gone.
std::optional<SeedRow> readCatalogueRow(const std::filesystem::path& documents, const std::string& platform,
                                        std::int64_t id)
{
    auto database = SeedDatabase::open(documents / kSeedDatabaseFile);
    if (!database) {
        std::cout << "seed page without a catalogue: " << database.error() << "\n";
        return std::nullopt;
    }
    return database.value().readSeed(platform, id);
}

// A favourite's line keeps the seed text, so a favourite whose seed has left the catalogue still has a name.
std::string favouriteTitle(const std::filesystem::path& documents, const FavouriteRef& favourite)
{
    // The file's ids are text, so the comparison is too: 42 matches "42" but not "042".
    std::string id = std::to_string(favourite.id);
    for (const FavouriteRecord& record : readFavourites(documents)) {
        if (record.platform == favourite.platform && record.id == id)
            return record.seed;
    }
    return {};
}

// A platform may have several latest versions, and matching one of them is enough. A platform with
// no known versions has no current seeds.
bool isCurrent(const AppState& state, const std::string& platform, const std::string& version)
{
    auto versions = state.versions.find(platform);
    if (versions == state.versions.end())
        return false;
    const auto& latest = versions->second.latest;
    return std::find(latest.begin(), latest.end(), version) != latest.end();
}

} // namespace

// The row's count is not relied on: -3 gives 0, 25 gives 10, and a seed without a row has 0.
int ShownSeed::pictures() const { return row ? std::clamp(row->pictures, 0, kMaxPictures) : 0; }

ScreenshotSource ShownSeed::screenshotSource() const
{
    ImageKind kind = origin == SeedOrigin::UserUpload ? ImageKind::UserUpload : ImageKind::Catalogue;
    return {kind, platform, row->version, row->filename, date};
}

ShownSeed chooseShownSeed(AppState& state, const std::filesystem::path& documents)
{
    ShownSeed shown;
    shown.platform = state.platform;
    // `which` counts from 1, so with three entries 1 to 3 are valid and 1 reads index 0. The lower
    // bound matters for 0, which would pass the size check and then index before the start.
    // Outside the range, the result carries only the platform.
    bool inTable = state.which >= 1 && static_cast<std::size_t>(state.which) <= state.pageTable.size();
    if (!inTable)
        return shown;
    const PageEntry& entry = state.pageTable[static_cast<std::size_t>(state.which - 1)];

    if (const auto* id = std::get_if<std::int64_t>(&entry)) {
        shown.id = *id;
        shown.row = readCatalogueRow(documents, shown.platform, shown.id);
    } else if (const auto* favourite = std::get_if<FavouriteRef>(&entry)) {
        shown.id = favourite->id;
        // The platform comes from favs.txt; only a real platform key may become the app's platform.
        if (isPlatformKey(favourite->platform)) {
            state.platform = favourite->platform;
            shown.platform = favourite->platform;
            shown.row = readCatalogueRow(documents, shown.platform, shown.id);
        }
        // Also reached when the platform key was refused and no lookup was made.
        if (!shown.row)
            shown.knownTitle = favouriteTitle(documents, *favourite);
    } else if (const auto* upload = std::get_if<std::shared_ptr<const UploadRecord>>(&entry); upload && *upload) {
        // A null record does not get this far and leaves the seed without a row.
        shown.origin = SeedOrigin::UserUpload;
        shown.id = (*upload)->id;
        shown.row = rowOf(**upload);
        shown.date = (*upload)->date;
    }
    // Done last, because a favourite may have changed the platform whose versions count.
    if (shown.row)
        shown.isCurrentVersion = isCurrent(state, shown.platform, shown.row->version);
    return shown;
}

} // namespace wk
