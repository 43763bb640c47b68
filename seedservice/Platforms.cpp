/*
 * Maps platform texts to their canonical keys and to fixed lists of category names. Both lookups
 * compare exactly, case included, and an unknown text gives none or an empty list.
 */
#include "seedservice/Platforms.hpp"

#include "data/Platform.hpp"

#include <algorithm>
#include <array>

namespace seedservice {
namespace {

// The order is part of the data ("Islands" stands before "Ice"), so do not sort. The count is
// written out: a name too many does not compile, a name too few leaves an empty entry at the end.
constexpr std::array<std::string_view, 29> kPcCategories{
    "Caves",           "Cliffs", "Craters",   "Deserts",  "Dungeons",    "Flatlands", "Floating mountains",
    "Islands",         "Ice",    "Jungles",   "Lava",     "Mine shafts", "Minerals",  "Mountains",
    "Mushroom biomes", "Nether", "Overhangs", "Pyramids", "Ravines",     "Snow",      "Strongholds",
    "Survival",        "Swamps", "Taiga",     "Temples",  "Valleys",     "Villages",  "Water",
    "Waterfalls"};

constexpr std::array<std::string_view, 16> kIosCategories{
    "Caves",    "Cliffs",    "Deserts",   "Flatlands", "Floating mountains", "Islands", "Ice",   "Lava",
    "Minerals", "Mountains", "Overhangs", "Snow",      "Survival",           "Valleys", "Water", "Waterfalls"};

constexpr std::array<std::string_view, 17> kXboxCategories{
    "Caves",   "Cliffs",   "Deserts", "Dungeons", "Flatlands", "Floating mountains",
    "Islands", "Ice",      "Lava",    "Minerals", "Mountains", "Overhangs",
    "Snow",    "Survival", "Valleys", "Water",    "Waterfalls"};

} // namespace

std::optional<std::string_view> platformKey(std::string_view text)
{
    auto found = std::find(wk::kPlatformKeys.begin(), wk::kPlatformKeys.end(), text);
    if (found == wk::kPlatformKeys.end())
        return std::nullopt;
    // Hands back the table's entry, not the caller's text, so the result does not depend on the
    // caller's buffer.
    return *found;
}

std::span<const std::string_view> categoriesOf(std::string_view platform)
{
    if (platform == "PC")
        return kPcCategories;
    if (platform == "iOS")
        return kIosCategories;
    if (platform == "Xbox")
        return kXboxCategories;
    return {};
}

} // namespace seedservice
