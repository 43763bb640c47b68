#include "data/SeenList.hpp"

#include "data/Platform.hpp"
#include "platform/core/TextFile.hpp"

#include <string.h>

namespace wk {

namespace fs = std::filesystem;

namespace {

// Built by appending: GCC 12's -Wrestrict misfires on the operator+ chain in optimised builds.
std::string entryOf(std::string_view key)
{
    std::string entry(".");
    entry.append(key).append(".");
    return entry;
}

fs::path seenFile(const fs::path& documents, std::string_view platform) { return documents / seenListFile(platform); }

} // namespace

std::string seenListFile(std::string_view platform) { return std::string(platform) + ".txt"; }

std::string seenKey(std::int64_t id, SeedOrigin origin)
{
    std::string key(origin == SeedOrigin::UserUpload ? "u" : "");
    return key.append(std::to_string(id));
}

std::string readSeenList(const fs::path& documents, std::string_view platform)
{
    if (!isPlatformKey(platform))
        return {};
    return readTextFile(seenFile(documents, platform)).value_or(std::string());
}

bool isSeen(std::string_view seenList, std::string_view key)
{
    // Dots start every entry, so a find that looks for the first byte stops at each one; glibc's memmem
    // compares byte pairs and moves on by whole entries.
    const std::string entry = entryOf(key);
    return ::memmem(seenList.data(), seenList.size(), entry.data(), entry.size()) != nullptr;
}

bool markSeen(const fs::path& documents, std::string_view platform, std::string_view key)
{
    if (!isPlatformKey(platform))
        return false;
    if (isSeen(readSeenList(documents, platform), key))
        return true;
    return appendTextFile(seenFile(documents, platform), entryOf(key) + "\n");
}

} // namespace wk
