#pragma once

#include "platform/display/Group.hpp"

#include <functional>
#include <optional>
#include <string>

namespace wk {

class Engine;

// Which button a title bar has, and at which end.
enum class TitleButton { Back, Done, UnselectAll };
enum class TitleSide { Left, Right };

// The bar under the status bar of a screen that is not a seed list: the title centred and a back or done
// button, at its left unless told, and optionally a second button at the other end. It takes every touch that
// lands on it, so none reaches the content beneath.
class TitleBar : public Group {
public:
    static constexpr float kTop = 20;
    static constexpr float kHeight = 44;
    static constexpr float kBottom = kTop + kHeight;

    TitleBar(Engine& engine, const std::string& title, TitleButton button = TitleButton::Back,
             TitleSide side = TitleSide::Left, std::optional<TitleButton> other = std::nullopt);

    // The bar's button was tapped: back, or done on a bar with a done button.
    std::function<void()> onBack;
    // The second button, at the other end, was tapped.
    std::function<void()> onOther;
};

} // namespace wk
