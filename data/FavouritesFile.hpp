#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace wk {

inline constexpr std::string_view kFavouritesFile = "favs.txt";

// One line of "favs.txt". A field the line does not carry is empty. `nr` counts the kept lines from 1 in
// file order; the id stays text.
struct FavouriteRecord {
    int nr = 0;
    std::string platform;
    std::string id;
    std::string version;
    std::string header;
    std::string seed;
};

// "P:" + platform + "_V:" + version + "_I:" + id + "_H:" + header + "_S:" + seed + "_" and a line feed.
// A line feed or carriage return inside a value is written as a blank, so one favourite stays one line.
std::string favouriteLine(const FavouriteRecord& favourite);

// The records of a favourites text, the last added first.
std::vector<FavouriteRecord> parseFavourites(std::string_view text);
// Takes every exact copy of the favourite's line out of `text`. When there is none (a value held "_" or
// a tag, so the record read back differs from the line written), the lines that begin with its platform,
// version and id fields go instead, so a favourite that was added can always be removed.
void removeFavouriteFrom(std::string& text, const FavouriteRecord& favourite);

std::vector<FavouriteRecord> readFavourites(const std::filesystem::path& documents);
bool isFavourite(const std::filesystem::path& documents, std::string_view platform, std::string_view version,
                 std::string_view id);
// Both false when the file could not be written; it then holds what it held before.
bool addFavourite(const std::filesystem::path& documents, const FavouriteRecord& favourite);
bool removeFavourite(const std::filesystem::path& documents, const FavouriteRecord& favourite);

} // namespace wk
