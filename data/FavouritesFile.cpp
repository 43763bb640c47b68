/*
 * Keeps favourites as tagged text lines in one file, appended to when one is added and written
 * anew when one is removed. favouriteLine sets the format and parseFavourites reads it back by
 * looking for the tags. The platform, version and id fields at the start of a line serve as its
 * key, both for the membership test and for removal when no exact line is found. Nothing is kept
 * in memory between calls, so the file is read again for every lookup.
 */
#include "data/FavouritesFile.hpp"

#include "platform/core/TextFile.hpp"

#include <algorithm>

namespace wk {

namespace fs = std::filesystem;

namespace {

std::string oneLine(std::string_view value)
{
    std::string text(value);
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

// The closing "_" ends the id, so looking for id 12 does not find a line with id 123.
std::string leadingFields(std::string_view platform, std::string_view version, std::string_view id)
{
    return "P:" + oneLine(platform) + "_V:" + oneLine(version) + "_I:" + oneLine(id) + "_";
}

// The value runs from the first place the tag occurs to the next "_", so "H:my_base_" read with
// "H:" gives "my". Without the tag or a closing "_" the field is empty.
std::string fieldAfter(std::string_view line, std::string_view tag)
{
    auto start = line.find(tag);
    if (start == std::string_view::npos)
        return {};
    start += tag.size();
    auto end = line.find('_', start);
    if (end == std::string_view::npos)
        return {};
    return std::string(line.substr(start, end - start));
}

// A file that cannot be read counts as one without favourites.
std::string documentsText(const fs::path& documents)
{
    return readTextFile(documents / kFavouritesFile).value_or(std::string());
}

} // namespace

std::string favouriteLine(const FavouriteRecord& favourite)
{
    return leadingFields(favourite.platform, favourite.version, favourite.id) + "H:" + oneLine(favourite.header) +
        "_S:" + oneLine(favourite.seed) + "_\n";
}

std::vector<FavouriteRecord> parseFavourites(std::string_view text)
{
    std::vector<FavouriteRecord> records;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.find("P:") == std::string_view::npos)
            continue;
        // Numbered before the reversal below, so three kept lines come back as 3, 2, 1; skipped
        // lines use up no number.
        records.push_back({static_cast<int>(records.size()) + 1, fieldAfter(line, "P:"), fieldAfter(line, "I:"),
                           fieldAfter(line, "V:"), fieldAfter(line, "H:"), fieldAfter(line, "S:")});
    }
    std::reverse(records.begin(), records.end());
    return records;
}

void removeFavouriteFrom(std::string& text, const FavouriteRecord& favourite)
{
    const std::string line = favouriteLine(favourite);
    bool removed = false;
    for (auto at = text.find(line); at != std::string::npos;) {
        text.erase(at, line.size());
        removed = true;
        // What was around the copy taken out may join into another copy that starts before it.
        at = text.find(line, at >= line.size() ? at - line.size() + 1 : 0);
    }
    if (removed)
        return;
    const std::string leading = leadingFields(favourite.platform, favourite.version, favourite.id);
    std::string kept;
    for (std::size_t start = 0; start < text.size();) {
        auto end = text.find('\n', start);
        auto next = end == std::string::npos ? text.size() : end + 1;
        // Compared at the start of the line only, so the same fields further along do not take a
        // line out.
        if (text.compare(start, leading.size(), leading) != 0)
            kept.append(text, start, next - start);
        start = next;
    }
    text = std::move(kept);
}

std::vector<FavouriteRecord> readFavourites(const fs::path& documents)
{
    return parseFavourites(documentsText(documents));
}

bool isFavourite(const fs::path& documents, std::string_view platform, std::string_view version, std::string_view id)
{
    return documentsText(documents).find(leadingFields(platform, version, id)) != std::string::npos;
}

bool addFavourite(const fs::path& documents, const FavouriteRecord& favourite)
{
    return appendTextFile(documents / kFavouritesFile, favouriteLine(favourite));
}

bool removeFavourite(const fs::path& documents, const FavouriteRecord& favourite)
{
    auto text = readTextFile(documents / kFavouritesFile);
    // Without a text, removal succeeds only if the file is known to be absent; one that exists but
    // cannot be read gives false.
    if (!text) {
        std::error_code error;
        return !fs::exists(documents / kFavouritesFile, error) && !error;
    }
    std::string changed = *text;
    removeFavouriteFrom(changed, favourite);
    // An unchanged text counts as success without a write.
    return changed == *text || replaceTextFile(documents / kFavouritesFile, changed);
}

} // namespace wk
