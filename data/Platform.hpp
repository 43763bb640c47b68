#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace wk {

// The three game platforms; each key names a database table, a seen-list file and a screenshot folder.
inline constexpr std::array<std::string_view, 3> kPlatformKeys{"PC", "iOS", "Xbox"};

inline bool isPlatformKey(std::string_view key)
{
    return std::find(kPlatformKeys.begin(), kPlatformKeys.end(), key) != kPlatformKeys.end();
}

} // namespace wk
