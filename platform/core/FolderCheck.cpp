/*
 * Tests a folder by writing, syncing and deleting a probe file of the asked size, and sorts the
 * first error met into full or unwritable.
 */
#include "platform/core/FolderCheck.hpp"

#include <algorithm>
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace wk {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

// A used-up quota counts as full, just like a full disk.
bool isFullError(int error) { return error == ENOSPC || error == EDQUOT; }

} // namespace

FolderRoom checkFolderRoom(const std::filesystem::path& folder, std::size_t bytes)
{
    auto probe = folder / ".write-check";
    int file = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0)
        return isFullError(errno) ? FolderRoom::Full : FolderRoom::Unwritable;
    const std::string chunk(kChunk, 'x');
    int error = 0;
    for (std::size_t written = 0; written < bytes && error == 0;) {
        // A short write advances by what was taken and an interrupted one is retried: 100000 bytes
        // go as 65536 and then 34464.
        ssize_t put = ::write(file, chunk.data(), std::min(kChunk, bytes - written));
        if (put < 0 && errno != EINTR)
            error = errno;
        else if (put > 0)
            written += static_cast<std::size_t>(put);
    }
    if (error == 0 && ::fsync(file) != 0)
        error = errno;
    // The file is closed even after a failure, but an earlier error is kept.
    if (::close(file) != 0 && error == 0)
        error = errno;
    ::unlink(probe.c_str());
    if (error == 0)
        return FolderRoom::Writable;
    return isFullError(error) ? FolderRoom::Full : FolderRoom::Unwritable;
}

} // namespace wk
