#pragma once

#include <span>
#include <string>
#include <string_view>

namespace wk {

// The category names a platform offers, in the order the categories screen lists them (not alphabetical:
// "Islands" comes before "Ice"). Empty for a text that is not a platform key.
std::span<const std::string_view> categoriesOf(std::string_view platform);

// A category's picture: "categories/" + its name in lower case without blanks + ".png".
std::string categoryIcon(std::string_view name);

} // namespace wk
