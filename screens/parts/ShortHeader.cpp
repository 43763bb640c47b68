#include "screens/parts/ShortHeader.hpp"

namespace wk {

namespace {

constexpr std::size_t kLongHeader = 41;
constexpr std::size_t kKeptBytes = 39;

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

} // namespace

std::string shortenHeader(std::string_view header)
{
    if (header.size() < kLongHeader)
        return std::string(header);
    // Back off to the first byte of the character the cut would split.
    std::size_t cut = kKeptBytes;
    while (cut > 0 && isContinuationByte(header[cut]))
        --cut;
    return std::string(header.substr(0, cut)) + "..";
}

} // namespace wk
