#include "data/ListQuery.hpp"

#include "data/Platform.hpp"
#include "data/SortOrder.hpp"

namespace wk {

namespace {

std::string asciiLower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::string placeholders(std::size_t count)
{
    std::string list;
    for (std::size_t i = 0; i < count; ++i)
        list += i == 0 ? "?" : ", ?";
    return list;
}

// Our own ORDER BY for each sort entry. The service may store numbers as text, so they are compared as
// numbers; rowid last keeps rows that tie in the table's own order.
std::string_view orderClause(std::string_view order)
{
    switch (sortOrderForText(order).key) {
    case SortKey::Rating:
        return "(CASE WHEN CAST(votes AS INTEGER) > 0"
               " THEN ROUND(CAST(stars AS REAL) / CAST(votes AS INTEGER) * 2) / 2 END) DESC NULLS LAST,"
               " CAST(votes AS INTEGER) DESC, rowid";
    case SortKey::Favourited:
        return "CAST(favourited AS INTEGER) DESC, rowid";
    case SortKey::New:
        break;
    }
    return "CAST(id AS INTEGER) DESC, rowid";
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
        Condition condition{"CAST(version AS TEXT) IN (" + placeholders(latest->latest.size()) + ")",
                            latest->latest};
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
                                   ListColumns columns)
{
    auto condition = conditionOf(filter);
    if (!isPlatformKey(platform) || !condition)
        return std::nullopt;
    std::string_view selected = columns == ListColumns::Id ? std::string_view("id") : kSeedRowColumns;
    return ListQuery{"SELECT " + std::string(selected) + " FROM \"" + std::string(platform) + "\" WHERE " +
                         condition->sql + " ORDER BY " + std::string(orderClause(order)),
                     std::move(condition->values)};
}

} // namespace wk
