// The pictures the screens load are the ones resources/README.md lists: every SVG renders at its
// documented size, and every listed name exists in the build's resource folder at 1x and 2x.

#include "resources/render/renderSvg.hpp"

#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

using namespace worldkeys::art;
namespace fs = std::filesystem;

namespace {

// Sources and README come from the source tree, the finished pictures from the build tree, so the
// build has to have filled app-resources before these tests run.
const fs::path kArtDir = fs::path(WORLDKEYS_SOURCE_DIR) / "resources" / "art";
const fs::path kReadme = fs::path(WORLDKEYS_SOURCE_DIR) / "resources" / "README.md";
const fs::path kResourceDir = fs::path(WORLDKEYS_BINARY_DIR) / "app-resources";

std::string readWhole(const fs::path& path)
{
    // A file that cannot be opened gives an empty string and no error, so callers have to notice
    // the missing content themselves.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every picture name in the README's tables ("ui/rowArrow.png"), with the row's size.
std::map<std::string, PictureSize> documentedPictures()
{
    std::map<std::string, PictureSize> pictures;
    std::istringstream readme(readWhole(kReadme));
    // Captures the name, width, height and the rest of the row. Table headings and separator lines
    // do not match and are skipped.
    const std::regex row(R"(^\| `([^`]+\.png)` \| (\d+)x(\d+) \|(.*)$)");
    const std::regex name(R"(`([^`]+\.png)`)");
    std::string line;
    while (std::getline(readme, line)) {
        std::smatch match;
        if (!std::regex_match(line, match, row))
            continue;
        PictureSize size{std::stoi(match[2]), std::stoi(match[3])};
        // A name listed twice keeps the size of its last row.
        pictures[match[1]] = size;
        // The iterator below points into this string, so it needs a named copy that outlives the
        // loop. A row for `a.png` at 30x20 that also mentions `b.png` here enters both at 30x20.
        std::string variants = match[4];
        for (std::sregex_iterator it(variants.begin(), variants.end(), name), end; it != end; ++it)
            pictures[(*it)[1]] = size;
    }
    return pictures;
}

std::string pictureName(const fs::path& svg)
{
    // Turns ui/rowArrow.svg under the art folder into "ui/rowArrow.png". The generic form uses
    // forward slashes on every platform, as the README does.
    fs::path relative = svg.lexically_relative(kArtDir);
    return relative.replace_extension(".png").generic_string();
}

std::string doubleName(const std::string& name) { return name.substr(0, name.size() - 4) + "@2x.png"; }

TEST(ArtCatalogue, EverySvgRendersAtItsDocumentedSize)
{
    auto documented = documentedPictures();
    ASSERT_FALSE(documented.empty()) << "no picture rows found in " << kReadme;
    int svgCount = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kArtDir)) {
        if (entry.path().extension() != ".svg")
            continue;
        ++svgCount;
        std::string name = pictureName(entry.path());
        auto listed = documented.find(name);
        // Has to stop the test here, because the size checks below read through this iterator.
        ASSERT_NE(listed, documented.end()) << name << " is not in the README table";
        std::string text = readWhole(entry.path());
        for (int scale : {1, 2}) {
            RenderedSvg rendered = renderSvg(text, scale);
            ASSERT_TRUE(rendered.surface) << name << " at " << scale << "x: " << rendered.error;
            EXPECT_EQ(rendered.surface->w, listed->second.width * scale) << name;
            EXPECT_EQ(rendered.surface->h, listed->second.height * scale) << name;
        }
    }
    // Without a count, an art folder with no SVG in it would pass by checking nothing.
    EXPECT_GT(svgCount, 0);
}

TEST(ArtCatalogue, EveryDocumentedPictureIsBuiltAtBothScales)
{
    for (const auto& [name, size] : documentedPictures()) {
        for (int scale : {1, 2}) {
            fs::path file = kResourceDir / (scale == 1 ? name : doubleName(name));
            SurfacePtr picture{IMG_Load(file.c_str())};
            ASSERT_TRUE(picture) << file << ": " << IMG_GetError();
            EXPECT_EQ(picture->w, size.width * scale) << file;
            EXPECT_EQ(picture->h, size.height * scale) << file;
            // A picture can have the right size and still show nothing, which the two checks above
            // would let through.
            EXPECT_FALSE(isFullyTransparent(*picture)) << file;
        }
    }
}

TEST(ArtCatalogue, EveryCategoryHasAnIcon)
{
    const char* stems[] = {
        "caves",          "cliffs",     "craters",      "deserts",  "dungeons",   "flatlands", "floatingmountains",
        "islands",        "ice",        "jungles",      "lava",     "mineshafts", "minerals",  "mountains",
        "mushroombiomes", "nether",     "overhangs",    "pyramids", "ravines",    "snow",      "strongholds",
        "survival",       "swamps",     "taiga",        "temples",  "valleys",    "villages",  "water",
        "waterfalls",     "favourites", "olderversions"};
    auto documented = documentedPictures();
    // The check does not stop at the first failure, so one run reports every missing icon.
    for (const char* stem : stems)
        EXPECT_TRUE(documented.contains(std::string("categories/") + stem + ".png")) << stem;
}

} // namespace
