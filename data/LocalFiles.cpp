/*
 * Fills the documents folder with the text files the app starts from, leaving alone each one that
 * can already be opened.
 */
#include "data/LocalFiles.hpp"

#include "data/FavouritesFile.hpp"
#include "data/Platform.hpp"
#include "data/SeenList.hpp"
#include "platform/core/TextFile.hpp"

#include <fstream>
#include <string_view>
#include <utility>
#include <vector>

namespace wk {

void createLocalFiles(const std::filesystem::path& documents)
{
    std::vector<std::pair<std::string, std::string_view>> files;
    for (auto platform : kPlatformKeys)
        files.emplace_back(seenListFile(platform), "");
    files.emplace_back(kFavouritesFile, "");
    files.emplace_back(kHasRatedFile, kHasRatedStart);
    for (const auto& [name, content] : files) {
        auto file = documents / name;
        // Opening for reading is the test for existence; the stream is a temporary and closes
        // before anything is written.
        if (std::ifstream(file))
            continue;
        appendTextFile(file, content);
    }
}

} // namespace wk
