#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wk {

// Files read and written whole: state files, pictures, scripts.

// Nothing when the file cannot be opened for reading.
std::optional<std::string> readTextFile(const std::filesystem::path& file);
// False when the text could not be written whole; the file is then cut back to what it held before.
bool appendTextFile(const std::filesystem::path& file, std::string_view text);
// Writes a temporary file beside `file` and renames it over `file`, so a crash part-way through leaves
// either the old content or the new one, never a truncated file.
bool replaceTextFile(const std::filesystem::path& file, std::string_view text);

} // namespace wk
