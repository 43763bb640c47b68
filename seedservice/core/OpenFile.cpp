/*
 * Wraps an open descriptor of a regular file together with the size read when it was opened. The
 * object is handed out through a shared pointer and closes the descriptor when the last holder
 * lets go.
 */
#include "seedservice/core/OpenFile.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace seedservice {

Result<std::shared_ptr<const OpenFile>> OpenFile::open(const std::filesystem::path& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Failure{std::strerror(errno)};
    struct stat info {};
    // Opening a directory read-only succeeds, so the kind of file has to be checked on the
    // descriptor itself.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Failure{"not a file"};
    }
    return std::shared_ptr<const OpenFile>(new OpenFile(fd, static_cast<uint64_t>(info.st_size)));
}

OpenFile::OpenFile(int fd, uint64_t size)
    : m_fd(fd)
    , m_size(size)
{}

OpenFile::~OpenFile() { ::close(m_fd); }

Result<std::string> OpenFile::readAll() const
{
    std::string bytes(m_size, '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        // pread takes its own offset and leaves the descriptor's alone, so holders of one shared
        // object do not disturb each other's reads.
        ssize_t got = pread(m_fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero here means the file ended before the size taken at open; that is a failure, not a
        // short result.
        if (got <= 0)
            return Failure{"cannot read the file"};
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

} // namespace seedservice
