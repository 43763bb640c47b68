#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wk {

// Where a list cuts a long header: from `longFrom` bytes on, its first `kept` bytes and `tail`.
struct HeaderCut {
    std::size_t longFrom;
    std::size_t kept;
    std::string_view tail;
};

// The seed lists: whole up to 40 bytes, else 39 bytes and "..".
inline constexpr HeaderCut kSeedListCut{41, 39, ".."};
// The favourites list: whole up to 46 bytes, else 45 bytes and "...".
inline constexpr HeaderCut kFavouritesCut{47, 45, "..."};

// A seed header as a list row shows it. The cut never falls inside a UTF-8 character, so a header of
// wide characters may keep fewer bytes.
std::string shortenHeader(std::string_view header, const HeaderCut& cut = kSeedListCut);

} // namespace wk
