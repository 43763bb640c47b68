/*
 * Checks that a vertically scrolling page takes in content added later and carries on with a touch
 * that one of its children began, with time stepped by the test instead of a real clock.
 */
#include "platform/widgets/ScrollView.hpp"

#include "platform/display/Rect.hpp"
#include "tests/widgets/TestScreen.hpp"

#include <gtest/gtest.h>

namespace wk {
namespace {

TEST(ScrollView, ScrollsItsGrowingContentAndTakesAHandedOverTouch)
{
    testing::TestScreen screen;
    auto& page = screen.engine().stage().add<ScrollView>(screen.engine(), Box{0, 64, 320, 372});
    page.content().add<Rect>(320, 300);
    page.scrollToBottom(Animate::No);
    // The 300 of content fits inside the 372-high box, so the bottom is still offset 0.
    EXPECT_FLOAT_EQ(page.contentOffset(), 0);

    auto& grip = page.content().add<Rect>(320, 600);
    grip.y = 300;
    // A child that takes the touch and hands a vertical drag to the page, as the gallery does.
    grip.onTouch = [&](const TouchEvent& e) {
        if (e.phase == TouchPhase::Began)
            screen.engine().input().setFocus(grip, e.touchId);
        else if (e.phase == TouchPhase::Moved && std::abs(e.position.y - e.start.y) > 10)
            screen.engine().input().handOver(page, e.touchId);
        return true;
    };
    page.scrollToBottom(Animate::Yes, 100);
    ASSERT_TRUE(screen.engine().runUntil([&] { return !page.isScrolling(); }, 1000));
    EXPECT_FLOAT_EQ(page.contentOffset(), 900 - 372);

    page.scrollToTop(Animate::No);
    // The finger lands 420 - 64 = 356 down the page, on grip, and its first step of 20 passes the
    // limit of 10.
    screen.drag({160, 420}, {160, 220}, 10, 400);
    ASSERT_TRUE(screen.engine().runUntil([&] { return !page.isScrolling(); }, 3000));
    EXPECT_GT(page.contentOffset(), 150);
    EXPECT_LE(page.contentOffset(), 900 - 372);
}

} // namespace
} // namespace wk
