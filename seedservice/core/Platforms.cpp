/*
 * Looks a platform text up, by exact match, in the list of known keys. The quoted table name is
 * built from the key found and not from the caller's text.
 */
#include "seedservice/core/Platforms.hpp"

#include "data/Platform.hpp"

#include <algorithm>

namespace seedservice {

// The view returned is of the list's entry, so it stays valid after the argument is gone.
std::optional<std::string_view> platformKey(std::string_view text)
{
    auto found = std::find(wk::kPlatformKeys.begin(), wk::kPlatformKeys.end(), text);
    if (found == wk::kPlatformKeys.end())
        return std::nullopt;
    return *found;
}

std::optional<std::string> tableOf(const std::string& platform)
{
    auto key = platformKey(platform);
    if (!key)
        return std::nullopt;
    return "\"" + std::string(*key) + "\"";
}

} // namespace seedservice
