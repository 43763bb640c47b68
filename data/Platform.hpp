#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace wk {

// The three game platforms, in the order of the seed lists' tabs. Everything per platform is named after
// its key: its database table, its seen list "<key>.txt", its screenshot folder and its tab.
inline constexpr std::array<std::string_view, 3> kPlatformKeys{"PC", "iOS", "Xbox"};

inline bool isPlatformKey(std::string_view key)
{
    return std::find(kPlatformKeys.begin(), kPlatformKeys.end(), key) != kPlatformKeys.end();
}

} // namespace wk
