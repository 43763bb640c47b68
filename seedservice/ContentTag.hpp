#pragma once

#include "seedservice/Failure.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace seedservice {

class OpenFile;

// A tag made from a file's bytes alone, so the same catalogue keeps its tag across exports and restarts
// and any change to it gives another: two independent 32-bit checksums and the length.
class ContentTag {
public:
    ContentTag();

    void add(std::string_view bytes);
    std::string text() const;

private:
    uint32_t m_crc;
    uint32_t m_adler;
    uint64_t m_size = 0;
};

// The tag of a whole file, read from its start.
Result<std::string> contentTagOf(const OpenFile& file);

} // namespace seedservice
