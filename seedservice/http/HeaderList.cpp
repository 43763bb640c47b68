/*
 * Cuts header text into trimmed pieces without copying; the views returned point into the caller's
 * text, which has to outlive them.
 */
#include "seedservice/http/HeaderList.hpp"

namespace seedservice {

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> headerListItems(std::string_view value)
{
    std::vector<std::string_view> items;
    while (true) {
        std::size_t comma = value.find(',');
        // With no comma left the count is npos, which substr clamps to the rest of the text.
        std::string_view item = trimBlanks(value.substr(0, comma));
        if (!item.empty())
            items.push_back(item);
        if (comma == std::string_view::npos)
            return items;
        value.remove_prefix(comma + 1);
    }
}

} // namespace seedservice
