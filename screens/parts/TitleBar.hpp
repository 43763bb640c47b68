#pragma once

#include "platform/display/Group.hpp"

#include <functional>
#include <string>

namespace wk {

class Engine;

// Which button a title bar has, and at which end.
enum class TitleButton { Back, Done };
enum class TitleSide { Left, Right };

// The bar under the status bar of a screen that is not a seed list: the title centred and a back or done
// button, at its left unless told. It takes every touch that lands on it, so none reaches the content beneath.
class TitleBar : public Group {
public:
    static constexpr float kTop = 20;
    static constexpr float kHeight = 44;
    static constexpr float kBottom = kTop + kHeight;

    TitleBar(Engine& engine, const std::string& title, TitleButton button = TitleButton::Back,
             TitleSide side = TitleSide::Left);

    // The bar's button was tapped: back, or done on a bar with a done button.
    std::function<void()> onBack;
};

} // namespace wk
