#include "platform/core/TextFile.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace wk {

namespace fs = std::filesystem;

namespace {

bool writeAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

std::optional<std::string> readTextFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

bool appendTextFile(const fs::path& file, std::string_view text)
{
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    off_t before = ::lseek(fd, 0, SEEK_END);
    bool written = writeAll(fd, text);
    // A full disk may take part of the text: the file goes back to what it held, not a cut-off line.
    if (!written && before >= 0 && ::ftruncate(fd, before) != 0)
        std::fprintf(stderr, "%s: cannot cut back a partly written line\n", file.c_str());
    return ::close(fd) == 0 && written;
}

bool replaceTextFile(const fs::path& file, std::string_view text)
{
    fs::path temporary = file;
    temporary += ".new";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // The data must be on disk before the rename makes it the file's content.
    bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written || std::rename(temporary.c_str(), file.c_str()) != 0) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

} // namespace wk
