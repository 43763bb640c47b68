/*
 * Turns a comma-separated list of addresses and prefixes into ranges and tells whether a client
 * address falls in one of them. parse() and contains() both go through addressBytes(), which
 * writes IPv4 and IPv6 alike as 16 bytes, so samePrefix() needs only one kind of comparison. One
 * bad item makes the whole list fail.
 */
#include "seedservice/http/AddressRanges.hpp"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>
#include <optional>
#include <string>

namespace seedservice {
namespace {

constexpr int kMappedPrefix = 96;

std::optional<std::array<uint8_t, 16>> addressBytes(std::string_view text, bool& isV4)
{
    // inet_pton needs a terminated string, which a view does not promise.
    std::string copy(text);
    std::array<uint8_t, 16> bytes{};
    in_addr v4{};
    if (inet_pton(AF_INET, copy.c_str(), &v4) == 1) {
        isV4 = true;
        bytes[10] = bytes[11] = 0xFF;
        std::memcpy(bytes.data() + 12, &v4, 4);
        return bytes;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, copy.c_str(), &v6) == 1) {
        isV4 = false;
        std::memcpy(bytes.data(), &v6, 16);
        return bytes;
    }
    return std::nullopt;
}

bool samePrefix(const std::array<uint8_t, 16>& a, const std::array<uint8_t, 16>& b, int prefix)
{
    int whole = prefix / 8;
    if (std::memcmp(a.data(), b.data(), static_cast<std::size_t>(whole)) != 0)
        return false;
    int rest = prefix % 8;
    // A prefix of 128 has to end here, as there is no byte 16 to look at.
    if (rest == 0)
        return true;
    auto mask = static_cast<uint8_t>(0xFF << (8 - rest));
    return (a[static_cast<std::size_t>(whole)] & mask) == (b[static_cast<std::size_t>(whole)] & mask);
}

} // namespace

Result<AddressRanges> AddressRanges::parse(std::string_view list)
{
    AddressRanges ranges;
    while (!list.empty()) {
        std::size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        while (item.starts_with(' '))
            item.remove_prefix(1);
        while (item.ends_with(' '))
            item.remove_suffix(1);
        if (item.empty())
            continue;
        std::size_t slash = item.find('/');
        bool isV4 = false;
        auto bytes = addressBytes(item.substr(0, slash), isV4);
        if (!bytes)
            return Failure{"not an address: " + std::string(item)};
        int width = isV4 ? 32 : 128;
        int prefix = width;
        if (slash != std::string_view::npos) {
            std::string_view digits = item.substr(slash + 1);
            auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), prefix);
            // from_chars stops after the 8 in "8x" and accepts a minus sign, hence the checks on
            // the end and the range.
            if (error != std::errc() || end != digits.data() + digits.size() || prefix < 0 || prefix > width)
                return Failure{"not a prefix length: " + std::string(item)};
        }
        ranges.m_ranges.push_back({*bytes, isV4 ? prefix + kMappedPrefix : prefix});
    }
    if (ranges.m_ranges.empty())
        return Failure{"no addresses given"};
    return ranges;
}

AddressRanges AddressRanges::loopback() { return parse("127.0.0.0/8, ::1").value(); }

bool AddressRanges::contains(std::string_view address) const
{
    bool isV4 = false;
    auto bytes = addressBytes(address, isV4);
    if (!bytes)
        return false;
    for (const Range& range : m_ranges) {
        if (samePrefix(*bytes, range.bytes, range.prefix))
            return true;
    }
    return false;
}

} // namespace seedservice
