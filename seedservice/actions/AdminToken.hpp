#pragma once

#include "seedservice/core/Failure.hpp"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace seedservice {

// Hex text of bytes from the system's random source: session ids, form tokens, the admin token.
std::string randomHex(std::size_t bytes);

// Makes a new moderator token and keeps only its SHA-256 in <dataDir>/admin-token.sha256 (readable by
// the service's user alone); the token itself is returned once, to be shown, and never kept. A new one
// replaces the old at once, even in a running service.
Result<std::string> makeAdminToken(const std::filesystem::path& dataDir);

// Whether the text is the current token; compared by digest in constant time. False when none was made.
bool isAdminToken(const std::filesystem::path& dataDir, std::string_view candidate);

} // namespace seedservice
