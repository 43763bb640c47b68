/*
 * Builds a bar fixed to the bottom of the content area, whose three buttons pass their taps to
 * callbacks the owner may set after construction. Children are added back to front: the slot, the
 * backing that takes touches, the picture, then the buttons, so whatever is put in the slot later
 * still lies behind the bar.
 */
#include "screens/seed/SeedBottomBar.hpp"

#include "platform/display/Image.hpp"
#include "platform/display/Rect.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/widgets/Button.hpp"

namespace wk {

namespace {

constexpr float kButtonWidth = 44;
constexpr float kButtonTop = 7;
constexpr float kMargin = 6;

// Runs the callback the bar holds at the time of the tap.
std::function<void()> forward(const std::function<void()>& callback)
{
    // Holds a reference to the bar's member, not its value at construction, when it is still
    // empty. The local copy keeps the function alive even if running it replaces the member.
    return [&callback] {
        if (auto run = callback)
            run();
    };
}

} // namespace

SeedBottomBar::SeedBottomBar(Engine& engine)
{
    float width = engine.display().contentWidth;
    setPosition(0, engine.display().contentHeight - kHeight);
    m_commentBarSlot = &add<Group>();
    auto& backing = add<Rect>(width, kHeight, Color::rgb(0x1B2430));
    backing.onTouch = [](const TouchEvent&) { return true; };
    add<Image>(engine.images(), ImageSource{"bars/bottomBar.png"}, Size{width, kHeight}).hitTestable = false;

    auto& previous = add<Button>(engine, ButtonLook{{"buttons/previous.png"}, {"buttons/previousPressed.png"}});
    previous.setPosition(kMargin, kButtonTop);
    previous.onTap = forward(onPrevious);
    auto& share = add<Button>(engine, ButtonLook{{"buttons/share.png"}, {"buttons/sharePressed.png"}});
    share.setPosition((width - kButtonWidth) / 2, kButtonTop);
    share.onTap = forward(onShare);
    auto& next = add<Button>(engine, ButtonLook{{"buttons/next.png"}, {"buttons/nextPressed.png"}});
    // On a 320-wide display this is 320 - 44 - 6 = 270, and the share button starts at (320 - 44)
    // / 2 = 138.
    next.setPosition(width - kButtonWidth - kMargin, kButtonTop);
    next.onTap = forward(onNext);
}

} // namespace wk
