/*
 * Builds a fixed bar from a backing that swallows touches, a picture, a centred title and one or
 * two buttons at opposite ends. The buttons read onBack and onOther at the moment of the tap, so
 * the owner may set or change them after construction, and an unset one makes the tap do nothing.
 */
#include "screens/parts/TitleBar.hpp"

#include "platform/display/Image.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/widgets/Button.hpp"

namespace wk {

namespace {

constexpr Color kTitleColor = look::kText;
constexpr float kButtonWidth = 50;
constexpr float kButtonHeight = 30;
// A title keeps clear of the back button on both sides, so it stays centred.
constexpr float kTitleInset = 64;

ButtonLook lookOf(TitleButton button)
{
    switch (button) {
    case TitleButton::Done: return ButtonLook{{"buttons/done.png"}, {"buttons/donePressed.png"}};
    case TitleButton::UnselectAll: return ButtonLook{{"buttons/unselectAll.png"}, {"buttons/unselectAllPressed.png"}};
    case TitleButton::Back: break;
    }
    // Back leaves the switch and lands here, so the function returns a look on every path.
    return ButtonLook{{"buttons/back.png"}, {"buttons/backPressed.png"}};
}

} // namespace

TitleBar::TitleBar(Engine& engine, const std::string& title, TitleButton button, TitleSide side,
                   std::optional<TitleButton> other)
{
    float width = engine.display().contentWidth;
    setPosition(0, kTop);
    auto& backing = add<Rect>(width, kHeight, Color::rgb(0x1B2430));
    backing.onTouch = [](const TouchEvent&) { return true; };
    add<Image>(engine.images(), ImageSource{"bars/titleBar.png"}, Size{width, kHeight}).hitTestable = false;

    // On a bar 320 wide the title gets 320 - 2 * 64 = 192; a button reaches only to 6 + 50 = 56,
    // which leaves 8 clear.
    auto& heading =
        add<Text>(engine.fonts(), title,
                  TextStyle{{kSystemFontBold, 20}, kTitleColor, width - 2 * kTitleInset, TextAlign::Center});
    heading.setPosition(kTitleInset, (kHeight - heading.height()) / 2);
    heading.hitTestable = false;

    float left = 6;
    float right = width - kButtonWidth - 6;
    auto& back = add<Button>(engine, lookOf(button));
    back.setPosition(side == TitleSide::Left ? left : right, (kHeight - kButtonHeight) / 2);
    back.onTap = [this] {
        if (auto leave = onBack)
            leave();
    };
    // This copies the handler, so it has to follow the assignment of onTap. Only the first button
    // gets one; the second has no back key action.
    back.onBackKey = back.onTap;
    if (other) {
        auto& second = add<Button>(engine, lookOf(*other));
        second.setPosition(side == TitleSide::Left ? right : left, (kHeight - kButtonHeight) / 2);
        second.onTap = [this] {
            if (auto run = onOther)
                run();
        };
    }
}

} // namespace wk
