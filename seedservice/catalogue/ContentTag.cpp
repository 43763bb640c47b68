/*
 * Hashes a file in 64 KiB blocks with pread at explicit offsets, so the descriptor's own position
 * is neither used nor moved.
 */
#include "seedservice/catalogue/ContentTag.hpp"

#include "seedservice/core/OpenFile.hpp"

#include <cerrno>
#include <unistd.h>

namespace seedservice {

Result<std::string> contentTagOf(const OpenFile& file)
{
    ContentTag tag;
    std::string buffer(1 << 16, '\0');
    uint64_t done = 0;
    while (done < file.size()) {
        ssize_t got = pread(file.descriptor(), buffer.data(), buffer.size(), static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero here means the data ended before size() bytes, so no tag is given.
        if (got <= 0)
            return Failure{"cannot read the file"};
        tag.add({buffer.data(), static_cast<std::size_t>(got)});
        done += static_cast<uint64_t>(got);
    }
    return tag.text();
}

} // namespace seedservice
