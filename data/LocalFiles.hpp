#pragma once

#include <filesystem>

namespace wk {

inline constexpr const char* kHasRatedFile = "hasRated.txt";
inline constexpr const char* kHasRatedStart = "f10 false 1";

// Creates, when missing, the seen lists and "favs.txt" empty, then "hasRated.txt" with its start content.
// Existing files stay as they are.
void createLocalFiles(const std::filesystem::path& documents);

} // namespace wk
