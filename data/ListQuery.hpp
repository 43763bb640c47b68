#pragma once

#include "data/ListFilter.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wk {

enum class ListColumns { Id, Row };

// A SELECT over one platform table with its values in binding order. Outside values are only ever bound;
// the order text picks one of our own ORDER BY clauses and is never pasted in.
struct ListQuery {
    std::string sql;
    std::vector<std::string> values;
};

// The columns of a SeedRow, in SeedRow's order.
inline constexpr std::string_view kSeedRowColumns =
    "id, seed, header, user, directions, filename, pictures, votes, stars, version, categories, favourited";

// Which number columns the table declares with integer affinity. The service may declare them as text;
// those are compared through a cast.
struct NumberColumns {
    bool id = false;
    bool votes = false;
    bool favourited = false;
};

// Nothing when the platform is not a platform key or the filter can match no row.
std::optional<ListQuery> listQuery(std::string_view platform, const ListFilter& filter, std::string_view order,
                                   ListColumns columns, const NumberColumns& numbers = {});

} // namespace wk
