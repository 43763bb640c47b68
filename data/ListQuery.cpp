#include "data/ListQuery.hpp"

#include "data/Platform.hpp"
#include "data/SortOrder.hpp"
#include "platform/core/AsciiCase.hpp"

namespace wk {

namespace {

std::string placeholders(std::size_t count)
{
    std::string list;
    for (std::size_t i = 0; i < count; ++i)
        list += i == 0 ? "?" : ", ?";
    return list;
}

// A number column as a number: columns the table declares with integer affinity already hold numbers and
// are left bare, so SQLite can walk an integer primary key in order instead of sorting.
std::string number(std::string_view column, bool declaredInteger)
{
    return declaredInteger ? std::string(column) : "CAST(" + std::string(column) + " AS INTEGER)";
}

// Our own ORDER BY for each sort entry; rowid last keeps rows that tie in the table's own order.
std::string orderClause(std::string_view order, const NumberColumns& numbers)
{
    switch (sortOrderForText(order).key) {
    case SortKey::Rating: {
        std::string votes = number("votes", numbers.votes);
        return "(CASE WHEN " + votes + " > 0 THEN ROUND(CAST(stars AS REAL) / " + votes +
            " * 2) / 2 END) DESC NULLS LAST, " + votes + " DESC, rowid";
    }
    case SortKey::Favourited: return number("favourited", numbers.favourited) + " DESC, rowid";
    case SortKey::New: break;
    }
    return number("id", numbers.id) + " DESC, rowid";
}

// A WHERE clause with its values in binding order; nullopt when nothing can match.
struct Condition {
    std::string sql;
    std::vector<std::string> values;
};

std::optional<Condition> conditionOf(const ListFilter& filter)
{
    if (const auto* latest = std::get_if<LatestFilter>(&filter)) {
        if (latest->latest.empty())
            return std::nullopt;
        Condition condition{"CAST(version AS TEXT) IN (" + placeholders(latest->latest.size()) + ")", latest->latest};
        std::vector<std::string> names;
        for (const std::string& name : latest->selectedCategories) {
            if (!name.empty())
                names.push_back(asciiLower(name));
        }
        if (!names.empty()) {
            condition.sql += " AND (";
            for (std::size_t i = 0; i < names.size(); ++i)
                condition.sql += std::string(i == 0 ? "" : " OR ") + "instr(lower(categories), ?) > 0";
            condition.sql += ")";
            condition.values.insert(condition.values.end(), names.begin(), names.end());
        }
        return condition;
    }
    const auto& older = std::get<OlderFilter>(filter);
    if (older.latest.empty())
        return Condition{"1", {}};
    return Condition{"(version IS NULL OR CAST(version AS TEXT) NOT IN (" + placeholders(older.latest.size()) + "))",
                     older.latest};
}

} // namespace

std::optional<ListQuery> listQuery(std::string_view platform, const ListFilter& filter, std::string_view order,
                                   ListColumns columns, const NumberColumns& numbers)
{
    auto condition = conditionOf(filter);
    if (!isPlatformKey(platform) || !condition)
        return std::nullopt;
    std::string_view selected = columns == ListColumns::Id ? std::string_view("id") : kSeedRowColumns;
    return ListQuery{"SELECT " + std::string(selected) + " FROM \"" + std::string(platform) + "\" WHERE " +
                         condition->sql + " ORDER BY " + orderClause(order, numbers),
                     std::move(condition->values)};
}

} // namespace wk
