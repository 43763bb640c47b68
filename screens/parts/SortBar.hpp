#pragma once

#include "data/SortOrder.hpp"
#include "platform/display/Group.hpp"

#include <functional>
#include <vector>

namespace wk {

class Engine;

// The list's pinned first row: "Sort by:" and the sort entries on a dark bar that keeps touches from the
// list. The current entry is white and inert; the others are grey and tappable.
class SortBar : public Group {
public:
    static constexpr float kHeight = 30;

    SortBar(Engine& engine, const std::vector<SortKey>& entries, SortKey current, float width);

    // A sort entry other than the current one was tapped.
    std::function<void(SortKey)> onSort;
};

} // namespace wk
