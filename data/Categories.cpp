/*
 * Holds the fixed category names of the three platforms and derives an icon path from a name. The
 * lookup hands out views of constant arrays, so callers may keep them for the life of the program.
 */
#include "data/Categories.hpp"

#include "platform/core/AsciiCase.hpp"

#include <array>

namespace wk {

namespace {

// The count must match the names: too large a number still compiles and leaves empty names at the
// end.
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

std::span<const std::string_view> categoriesOf(std::string_view platform)
{
    // Platform keys are matched exactly, case included, so "ios" gets the empty span.
    if (platform == "PC")
        return kPcCategories;
    if (platform == "iOS")
        return kIosCategories;
    if (platform == "Xbox")
        return kXboxCategories;
    return {};
}

std::string categoryIcon(std::string_view name)
{
    // "Mine shafts" becomes "mine shafts", then "mineshafts", and so "categories/mineshafts.png".
    std::string stem = asciiLower(name);
    std::erase(stem, ' ');
    return "categories/" + stem + ".png";
}

} // namespace wk
