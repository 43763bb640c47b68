#include "data/LocalFiles.hpp"

#include "platform/core/TextFile.hpp"

#include <fstream>
#include <string_view>
#include <utility>

namespace wk {

void createLocalFiles(const std::filesystem::path& documents)
{
    static constexpr std::pair<std::string_view, std::string_view> kFiles[] = {
        {"iOS.txt", ""}, {"PC.txt", ""}, {"Xbox.txt", ""}, {"favs.txt", ""}, {kHasRatedFile, kHasRatedStart},
    };
    for (const auto& [name, content] : kFiles) {
        auto file = documents / name;
        if (std::ifstream(file))
            continue;
        appendTextFile(file, content);
    }
}

} // namespace wk
