#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace seedservice {

// The regular file that a decoded relative path names under root, or none when the path could lead
// anywhere else: "..", ".", empty or absolute segments, backslashes, NULs, or a symlink out of root.
std::optional<std::filesystem::path> resolveStaticFile(const std::filesystem::path& root, std::string_view relative);

} // namespace seedservice
