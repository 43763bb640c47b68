#pragma once

#include "seedservice/core/Failure.hpp"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace seedservice {

// A file made under a temporary name ("<name>.part-<pid>-<n>") in the folder of its target, and renamed
// over the target only once every byte is on disk and checked; so a reader, a crash or a full disk
// never leaves a short file under the target's name. Dropped unfinished, it deletes what it wrote.
class PartFile {
public:
    static Result<PartFile> create(const std::filesystem::path& target);
    PartFile(PartFile&& other) noexcept;
    PartFile& operator=(PartFile&& other) noexcept;
    ~PartFile();

    // The temporary name, for a writer that opens the file itself (SQLite).
    const std::filesystem::path& partPath() const { return m_part; }
    Status write(std::string_view bytes);
    // Flushes the file to disk, closes it and checks that it holds what write() was given, or `size`
    // bytes when another writer filled it.
    Status seal();
    Status seal(uint64_t size);
    // Renames a sealed file over its target, or over another name on the same disk.
    Status putInPlace();
    Status putInPlace(const std::filesystem::path& target);
    // Deletes the file without putting it anywhere.
    void discard();

private:
    PartFile(std::filesystem::path target, std::filesystem::path part, int fd);

    std::filesystem::path m_target;
    std::filesystem::path m_part;
    int m_fd = -1;
    uint64_t m_written = 0;
    bool m_sealed = false;
};

// The bytes as the whole content of file, through a PartFile.
Status writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// Whether a file name is that of a PartFile's temporary file.
bool isPartName(std::string_view fileName);

// Deletes every PartFile temporary file under root left by a process that is gone (a crash, kill -9);
// those of a live process, such as an admin command at work, stay. Returns how many were deleted.
int removeLeftoverParts(const std::filesystem::path& root);

} // namespace seedservice
