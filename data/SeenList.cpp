#include "data/SeenList.hpp"

#include "data/Platform.hpp"
#include "platform/core/TextFile.hpp"

#include <string.h>

namespace wk {

namespace fs = std::filesystem;

namespace {

std::string entryOf(std::string_view key) { return "." + std::string(key) + "."; }

fs::path seenFile(const fs::path& documents, std::string_view platform)
{
    return documents / (std::string(platform) + ".txt");
}

} // namespace

std::string seenKey(std::int64_t id, SeedOrigin origin)
{
    return (origin == SeedOrigin::UserUpload ? "u" : "") + std::to_string(id);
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
