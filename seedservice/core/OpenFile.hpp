#pragma once

#include "seedservice/core/Failure.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace seedservice {

// A file held open for reading; answers are sent from it without reading it into memory, and it stays
// readable after a newer file is renamed over its name.
class OpenFile {
public:
    static Result<std::shared_ptr<const OpenFile>> open(const std::filesystem::path& path);
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int descriptor() const { return m_fd; }
    uint64_t size() const { return m_size; }
    // The whole content; for in-process callers that want a body rather than a file.
    Result<std::string> readAll() const;

private:
    OpenFile(int fd, uint64_t size);

    int m_fd;
    uint64_t m_size;
};

} // namespace seedservice
