#include "seedservice/core/Platforms.hpp"

#include "data/Platform.hpp"

#include <algorithm>

namespace seedservice {

std::optional<std::string_view> platformKey(std::string_view text)
{
    auto found = std::find(wk::kPlatformKeys.begin(), wk::kPlatformKeys.end(), text);
    if (found == wk::kPlatformKeys.end())
        return std::nullopt;
    return *found;
}

} // namespace seedservice
