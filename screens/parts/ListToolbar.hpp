#pragma once

#include "platform/display/Group.hpp"

#include <functional>

namespace wk {

class Engine;

// Which of the two seed lists a toolbar belongs to; its half of the switch is shown selected.
enum class ListSide { Featured, UserUploads };

// The top bar of the seed lists, under the status bar: the categories button at the left, the two-part
// switch between the featured and user-uploads lists in the middle and the suggest button at the right.
class ListToolbar : public Group {
public:
    static constexpr float kTop = 20;
    static constexpr float kHeight = 44;

    ListToolbar(Engine& engine, ListSide side);

    std::function<void()> onCategories;
    // The other list's half of the switch was tapped.
    std::function<void()> onOtherList;
    std::function<void()> onSuggest;
};

} // namespace wk
