#pragma once

#include <string_view>
#include <vector>

namespace seedservice {

// The text without the blanks and tabs around it.
std::string_view trimBlanks(std::string_view text);

// The items of a comma-separated header value ("gzip;q=0.5, br"), each trimmed; empty items are left out.
std::vector<std::string_view> headerListItems(std::string_view value);

} // namespace seedservice
