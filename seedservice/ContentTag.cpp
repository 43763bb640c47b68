/*
 * Builds a short text tag from content by carrying two zlib checksums and a byte count forward
 * over each block added. How the bytes are split into blocks does not change the tag, so one made
 * while compressing equals one read back from the file.
 */
#include "seedservice/ContentTag.hpp"

#include "seedservice/OpenFile.hpp"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace seedservice {

// zlib's starting values are 0 and 1, so empty content is tagged "0000000000000001-0".
ContentTag::ContentTag()
    : m_crc(static_cast<uint32_t>(crc32(0, nullptr, 0)))
    , m_adler(static_cast<uint32_t>(adler32(0, nullptr, 0)))
{}

void ContentTag::add(std::string_view bytes)
{
    while (!bytes.empty()) {
        // zlib takes the length as a uInt, so longer input goes in pieces of at most 1 GiB.
        auto piece = static_cast<uInt>(std::min<std::size_t>(bytes.size(), 1u << 30));
        const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
        m_crc = static_cast<uint32_t>(crc32(m_crc, data, piece));
        m_adler = static_cast<uint32_t>(adler32(m_adler, data, piece));
        m_size += piece;
        bytes.remove_prefix(piece);
    }
}

std::string ContentTag::text() const
{
    char text[48];
    std::snprintf(text, sizeof text, "%08x%08x-%llx", m_crc, m_adler, static_cast<unsigned long long>(m_size));
    return text;
}

Result<std::string> contentTagOf(const OpenFile& file)
{
    ContentTag tag;
    std::string buffer(1 << 16, '\0');
    uint64_t done = 0;
    while (done < file.size()) {
        ssize_t got = pread(file.descriptor(), buffer.data(), buffer.size(), static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return Failure{"cannot read the file"};
        tag.add({buffer.data(), static_cast<std::size_t>(got)});
        done += static_cast<uint64_t>(got);
    }
    return tag.text();
}

} // namespace seedservice
