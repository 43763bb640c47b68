#pragma once

#include <string>
#include <variant>
#include <vector>

namespace wk {

// The featured list's filter: a current version and, when any slot is selected, one of the categories.
struct LatestFilter {
    std::vector<std::string> latest;
    std::vector<std::string> selectedCategories; // "" marks an unselected slot
};

// The older-versions list's filter: a version that is none of the current ones.
struct OlderFilter {
    std::vector<std::string> latest;
};

using ListFilter = std::variant<LatestFilter, OlderFilter>;

} // namespace wk
