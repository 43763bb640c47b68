#pragma once

#include <map>
#include <string>
#include <vector>

namespace wk {

// The current game versions of one platform, in the order of the Versions table.
struct PlatformVersions {
    std::vector<std::string> latest;
};

// Keyed by platform key.
using VersionMap = std::map<std::string, PlatformVersions>;
// Every version of each platform for display; current ones end in " (Current)".
using AllVersionsMap = std::map<std::string, std::vector<std::string>>;

} // namespace wk
