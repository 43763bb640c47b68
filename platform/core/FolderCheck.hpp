#pragma once

#include <cstddef>
#include <filesystem>

namespace wk {

enum class FolderRoom { Writable, Full, Unwritable };

// Whether a folder takes a file of `bytes`: a block that size is written, synced to the disk (where a full
// disk may only show) and removed again. A folder with a few bytes left passes a smaller test and then
// fails every download.
FolderRoom checkFolderRoom(const std::filesystem::path& folder, std::size_t bytes);

} // namespace wk
