#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wk {

// The `sqlQuery` fragment the user-uploads list sends, in the fixed form the service parses: the selected
// category names (less a final "s") matched in the description, the platform's current versions, and the
// order text. Slots holding "" are unselected. The caller escapes it with the rest of the query.
std::string userUploadsQuery(const std::vector<std::string>& selectedCategories, const std::vector<std::string>& latest,
                             std::string_view order);

} // namespace wk
