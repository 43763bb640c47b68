#pragma once

#include "seedservice/core/Failure.hpp"

#include "platform/core/Sha256.hpp"

#include <string>
#include <string_view>

namespace seedservice {

class OpenFile;

// A tag made from a file's bytes alone, so the same catalogue keeps its tag across exports and restarts
// and any change to it gives another: the SHA-256 of the bytes, in hex.
class ContentTag {
public:
    void add(std::string_view bytes) { m_sum.add(bytes); }
    std::string text() { return m_sum.hex(); }

private:
    wk::Sha256 m_sum;
};

// The tag of a whole file, read from its start.
Result<std::string> contentTagOf(const OpenFile& file);

} // namespace seedservice
