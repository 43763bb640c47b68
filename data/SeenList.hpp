#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace wk {

// Where a seed came from: the catalogue database or the user-uploads list, whose keys carry a "u".
enum class SeedOrigin { Catalogue, UserUpload };

std::string seenKey(std::int64_t id, SeedOrigin origin);

// The file name of a platform's seen list: "PC.txt", ...
std::string seenListFile(std::string_view platform);
// The seen list of a platform, empty when missing or when the platform is not a key.
std::string readSeenList(const std::filesystem::path& documents, std::string_view platform);
// True when `seenList` holds "." + key + "." anywhere.
bool isSeen(std::string_view seenList, std::string_view key);
// Appends the key's entry unless the platform's list already holds it.
bool markSeen(const std::filesystem::path& documents, std::string_view platform, std::string_view key);

} // namespace wk
