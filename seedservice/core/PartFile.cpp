/*
 * Writes a file under a temporary name and renames it over its target. The order is create, write,
 * seal, put in place: sealing closes the descriptor, and putting in place refuses a file that is
 * not sealed. Whether a descriptor and a temporary name are still held tells the cleanup what is
 * left to do, so a move or a rename empties them. A separate sweep finds temporary files by the
 * marker in their names and spares those whose writer still runs.
 */
#include "seedservice/core/PartFile.hpp"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace seedservice {
namespace {

constexpr std::string_view kPartMarker = ".part-";

// The pid keeps concurrent processes apart and the counter keeps the threads and files of one
// process apart, e.g. ".part-812-0", then ".part-812-1".
std::string partSuffix()
{
    static std::atomic<unsigned> count{0};
    return std::string(kPartMarker) + std::to_string(getpid()) + "-" + std::to_string(count.fetch_add(1));
}

Failure failure(std::string_view what, const std::filesystem::path& file, int error)
{
    return Failure{std::string(what) + " " + file.string() + ": " + std::strerror(error)};
}

// The process that wrote a part file, when its name says; 0 when it does not.
pid_t writerOf(std::string_view fileName)
{
    // The last marker counts, as the target's own name may hold one: "a.part-x.part-812-3" gives
    // 812. The name must contain the marker, or the offset taken from npos is meaningless; check
    // isPartName first.
    std::size_t at = fileName.rfind(kPartMarker);
    std::string_view rest = fileName.substr(at + kPartMarker.size());
    pid_t pid = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    return error == std::errc() && end != rest.data() && *end == '-' ? pid : 0;
}

// Signal 0 delivers nothing and only tests for the process; EPERM means it exists but belongs to
// someone else. A pid of 0 counts as not running.
bool isRunning(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

} // namespace

Result<PartFile> PartFile::create(const std::filesystem::path& target)
{
    std::filesystem::path part = target;
    part += partSuffix();
    // O_EXCL fails when the name is already taken, instead of writing into another writer's file.
    int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return failure("cannot create", part, errno);
    return PartFile(target, std::move(part), fd);
}

PartFile::PartFile(std::filesystem::path target, std::filesystem::path part, int fd)
    : m_target(std::move(target))
    , m_part(std::move(part))
    , m_fd(fd)
{}

PartFile::PartFile(PartFile&& other) noexcept
    : m_target(std::move(other.m_target))
    , m_part(std::move(other.m_part))
    , m_fd(std::exchange(other.m_fd, -1))
    , m_written(other.m_written)
    , m_sealed(other.m_sealed)
{
    // A moved-from path need not be empty, so it is cleared; otherwise the other object's
    // destructor would delete the file this one now owns.
    other.m_part.clear();
}

PartFile& PartFile::operator=(PartFile&& other) noexcept
{
    if (this != &other) {
        discard();
        m_target = std::move(other.m_target);
        m_part = std::move(other.m_part);
        m_fd = std::exchange(other.m_fd, -1);
        m_written = other.m_written;
        m_sealed = other.m_sealed;
        other.m_part.clear();
    }
    return *this;
}

PartFile::~PartFile() { discard(); }

Status PartFile::write(std::string_view bytes)
{
    if (m_fd < 0)
        return Failure{"cannot write " + m_target.string() + ": already sealed"};
    while (!bytes.empty()) {
        ssize_t done = ::write(m_fd, bytes.data(), bytes.size());
        if (done < 0 && errno == EINTR)
            continue;
        // A write that takes no bytes sets no errno, so it is reported as a full disk.
        if (done <= 0)
            return failure("cannot write", m_target, done < 0 ? errno : ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(done));
        m_written += static_cast<uint64_t>(done);
    }
    return Status::success();
}

Status PartFile::seal() { return seal(m_written); }

Status PartFile::seal(uint64_t size)
{
    if (m_fd < 0)
        return Failure{"cannot seal " + m_target.string() + ": already sealed"};
    // The descriptor is given up before anything can fail, so no outcome below leads to a second
    // close or to further writes.
    int fd = std::exchange(m_fd, -1);
    struct stat info {};
    // Errors of delayed writes surface here, at the latest at close.
    bool synced = fdatasync(fd) == 0;
    // Kept at once, since fstat and close may overwrite errno. The failures are looked at only
    // after the close, so each return leaves the descriptor closed.
    int syncError = errno;
    bool sized = fstat(fd, &info) == 0 && static_cast<uint64_t>(info.st_size) == size;
    bool closed = ::close(fd) == 0;
    int closeError = errno;
    if (!synced)
        return failure("cannot flush", m_target, syncError);
    if (!closed)
        return failure("cannot close", m_target, closeError);
    if (!sized)
        return Failure{"cannot write " + m_target.string() + ": it holds " + std::to_string(info.st_size) +
                       " bytes, not " + std::to_string(size)};
    m_sealed = true;
    return Status::success();
}

Status PartFile::putInPlace() { return putInPlace(m_target); }

Status PartFile::putInPlace(const std::filesystem::path& target)
{
    if (!m_sealed)
        return Failure{"cannot put " + target.string() + " in place: not sealed"};
    if (::rename(m_part.c_str(), target.c_str()) != 0)
        return failure("cannot put in place", target, errno);
    // The temporary name is gone after the rename; forgetting it leaves discard nothing to delete.
    // After a failed rename it is kept, so the destructor still removes the file.
    m_part.clear();
    return Status::success();
}

void PartFile::discard()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    if (!m_part.empty()) {
        ::unlink(m_part.c_str());
        m_part.clear();
    }
}

// On an early return the PartFile goes out of scope and deletes its temporary file, leaving the
// target as it was.
Status writeFileAtomically(const std::filesystem::path& file, std::string_view bytes)
{
    auto part = PartFile::create(file);
    if (!part)
        return Failure{part.error()};
    if (auto written = part.value().write(bytes); !written)
        return written;
    if (auto sealed = part.value().seal(); !sealed)
        return sealed;
    return part.value().putInPlace();
}

bool isPartName(std::string_view fileName) { return fileName.find(kPartMarker) != std::string_view::npos; }

int removeLeftoverParts(const std::filesystem::path& root)
{
    int removed = 0;
    std::error_code error;
    auto options = std::filesystem::directory_options::skip_permission_denied;
    for (auto entry = std::filesystem::recursive_directory_iterator(root, options, error);
         !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
        std::string name = entry->path().filename().string();
        // The name test comes first because writerOf relies on the marker being there.
        if (!isPartName(name) || isRunning(writerOf(name)) || entry->is_directory(error))
            continue;
        std::error_code ignored;
        removed += std::filesystem::remove(entry->path(), ignored) ? 1 : 0;
    }
    return removed;
}

} // namespace seedservice
