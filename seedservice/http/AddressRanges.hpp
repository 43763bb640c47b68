#pragma once

#include "seedservice/core/Failure.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace seedservice {

// A set of client addresses given as "127.0.0.1", "10.0.0.0/8", "::1" or "fd00::/8", joined by commas.
// An IPv4 client reached over an IPv6 socket ("::ffff:10.1.2.3") counts as its IPv4 address.
class AddressRanges {
public:
    static Result<AddressRanges> parse(std::string_view list);
    // 127.0.0.0/8 and ::1.
    static AddressRanges loopback();

    // Whether the numeric address text falls in one of the ranges; anything unreadable does not.
    bool contains(std::string_view address) const;

private:
    struct Range {
        // IPv4 is kept as ::ffff:a.b.c.d so both kinds compare as 16 bytes.
        std::array<uint8_t, 16> bytes{};
        int prefix = 0;
    };

    std::vector<Range> m_ranges;
};

} // namespace seedservice
