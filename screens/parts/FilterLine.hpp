#pragma once

#include "platform/display/Group.hpp"

#include <functional>
#include <span>
#include <string>

namespace wk {

class Engine;

// The line above a list's rows that says which categories narrow it: their names, cut to fit, and a
// "Clear" control at the right that takes them all away.
class FilterLine : public Group {
public:
    static constexpr float kHeight = 24;
    static constexpr const char* kClear = "Clear";

    FilterLine(Engine& engine, std::span<const std::string> selected, float width);

    std::function<void()> onClear;
};

// Whether any slot of a selection holds a category.
bool anySelected(std::span<const std::string> selected);

} // namespace wk
