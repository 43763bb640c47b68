#pragma once

#include "platform/display/Group.hpp"

#include <functional>
#include <string>

namespace wk {

class Engine;

// The bar under the status bar of a screen that is not a seed list: the title centred and the back button
// at its left.
class TitleBar : public Group {
public:
    static constexpr float kTop = 20;
    static constexpr float kHeight = 44;

    TitleBar(Engine& engine, const std::string& title);

    std::function<void()> onBack;
};

} // namespace wk
