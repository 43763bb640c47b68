/*
 * Drives a button with pointer input and checks its pressed state, the order of its callbacks and
 * how it looks and behaves when disabled. Press and release follow the finger on and off the
 * button, while a tap needs the lift to happen on it.
 */
#include "platform/widgets/Button.hpp"

#include "platform/display/Rect.hpp"
#include "tests/widgets/TestScreen.hpp"

#include <gtest/gtest.h>

namespace wk {
namespace {

const ButtonLook kBack{{"buttons/back.png"}, {"buttons/backPressed.png"}};

TEST(Button, PressedFormFollowsTheFingerAndOnlyALiftOnItTaps)
{
    testing::TestScreen screen;
    auto& button = screen.engine().stage().add<Button>(screen.engine(), kBack);
    button.setPosition(10, 27);
    ASSERT_GT(button.width(), 0) << "button pictures missing from the resource folder";
    std::vector<std::string> seen;
    button.onPress = [&] { seen.push_back("press"); };
    button.onRelease = [&] { seen.push_back("release"); };
    button.onTap = [&] { seen.push_back("tap"); };

    auto& input = screen.engine().input();
    input.pointerDown({30, 40});
    EXPECT_TRUE(button.isPressed());
    input.pointerMove({200, 200});
    EXPECT_FALSE(button.isPressed());
    input.pointerMove({32, 42});
    EXPECT_TRUE(button.isPressed());
    // Leaving before the lift releases the button, so pointerUp adds neither a second release nor
    // a tap.
    input.pointerMove({200, 200});
    input.pointerUp({200, 200});
    EXPECT_EQ(seen, (std::vector<std::string>{"press", "release"}));

    seen.clear();
    screen.tap({30, 40});
    EXPECT_EQ(seen, (std::vector<std::string>{"press", "release", "tap"}));
    EXPECT_FALSE(button.isPressed());
}

TEST(Button, DisabledButtonIsDimAndSwallowsTaps)
{
    testing::TestScreen screen;
    int below = 0;
    auto& under = screen.engine().stage().add<Rect>(320, 480);
    // Counts the touches that get past the buttons and reports them as handled; the count must
    // stay at zero even while the buttons are disabled.
    under.onTouch = [&](const TouchEvent&) { return ++below, true; };
    auto& plain = screen.engine().stage().add<Button>(screen.engine(), kBack);
    auto& withPicture = screen.engine().stage().add<Button>(
        screen.engine(),
        ButtonLook{{"buttons/next.png"}, {"buttons/nextPressed.png"}, ImageSource{"buttons/nextDisabled.png"}});
    withPicture.setPosition(100, 0);
    int taps = 0;
    plain.onTap = withPicture.onTap = [&] { ++taps; };
    plain.setEnabled(false);
    withPicture.setEnabled(false);

    // Without a picture for the disabled state the normal one is dimmed; with one, the normal
    // picture at index 0 is hidden and the one at index 2 shown.
    EXPECT_FLOAT_EQ(plain.at(0).alpha, Button::kDisabledAlpha);
    EXPECT_FALSE(withPicture.at(0).visible);
    EXPECT_TRUE(withPicture.at(2).visible);
    screen.tap({20, 10});
    screen.tap({120, 10});
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(below, 0);

    plain.setEnabled(true);
    screen.tap({20, 10});
    EXPECT_EQ(taps, 1);
}

} // namespace
} // namespace wk
