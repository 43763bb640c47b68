#pragma once

#include <array>
#include <string_view>

namespace wk {

enum class SortKey { New, Rating, Favourited };

// One entry of the sort bar: the `cat` value, the bar label and the `order` text. The order text is also
// sent to the service by the user-uploads list, so it stays exactly as it is.
struct SortOrder {
    SortKey key;
    std::string_view entry;
    std::string_view label;
    std::string_view order;
};

inline constexpr std::array<SortOrder, 3> kSortOrders{{
    {SortKey::New, "new", "New", "id DESC"},
    {SortKey::Rating, "rating", "Ratings", "ROUND(((stars * 1.0 / votes) * 2)) / 2 DESC, votes DESC"},
    {SortKey::Favourited, "favourited", "Favorited", "favourited DESC"},
}};

inline const SortOrder& sortOrder(SortKey key)
{
    for (const SortOrder& entry : kSortOrders) {
        if (entry.key == key)
            return entry;
    }
    return kSortOrders.front();
}

// The entry whose `cat` value is `entry`; newest first for anything else.
inline const SortOrder& sortOrderForEntry(std::string_view entry)
{
    for (const SortOrder& candidate : kSortOrders) {
        if (candidate.entry == entry)
            return candidate;
    }
    return kSortOrders.front();
}

// The entry whose order text is `order`; newest first for anything else.
inline const SortOrder& sortOrderForText(std::string_view order)
{
    for (const SortOrder& candidate : kSortOrders) {
        if (candidate.order == order)
            return candidate;
    }
    return kSortOrders.front();
}

} // namespace wk
