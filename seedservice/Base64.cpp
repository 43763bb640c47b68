/*
 * Turns Base64 text into bytes, four characters at a time, through a lookup table built at compile
 * time. A length that is not a multiple of four, or a character outside the alphabet where no
 * padding may stand, gives none, while empty text gives an empty string.
 */
#include "seedservice/Base64.hpp"

#include <array>
#include <cstdint>

namespace seedservice {
namespace {

constexpr std::array<int8_t, 256> makeTable()
{
    std::array<int8_t, 256> table{};
    table.fill(-1);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
    return table;
}

constexpr auto kTable = makeTable();

} // namespace

std::optional<std::string> decodeBase64(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=')
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;

    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool lastGroup = i + 4 == text.size();
        uint32_t group = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            unsigned char c = static_cast<unsigned char>(text[i + j]);
            // Only the last one or two places of the final group can be padding; an '=' elsewhere
            // finds -1 in the table and fails the decode. "TWE=" makes the group 0x4D6100 and
            // yields the two bytes "Ma".
            bool isPadding = lastGroup && j >= 4 - padding;
            if (isPadding) {
                group <<= 6;
                continue;
            }
            int8_t sextet = kTable[c];
            if (sextet < 0)
                return std::nullopt;
            group = (group << 6) | static_cast<uint32_t>(sextet);
        }
        out.push_back(static_cast<char>((group >> 16) & 0xFF));
        if (!lastGroup || padding < 2)
            out.push_back(static_cast<char>((group >> 8) & 0xFF));
        if (!lastGroup || padding < 1)
            out.push_back(static_cast<char>(group & 0xFF));
    }
    return out;
}

} // namespace seedservice
