#include "screens/parts/ShortHeader.hpp"

namespace wk {

namespace {

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

} // namespace

std::string shortenHeader(std::string_view header, const HeaderCut& cut)
{
    if (header.size() < cut.longFrom)
        return std::string(header);
    // Back off to the first byte of the character the cut would split.
    std::size_t end = cut.kept;
    while (end > 0 && isContinuationByte(header[end]))
        --end;
    return std::string(header.substr(0, end)) + std::string(cut.tail);
}

} // namespace wk
