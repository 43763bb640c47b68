/*
 * Puts alerts up on a test screen and closes them by tapping, by code or by destroying their
 * owner, then checks what their callbacks report. One alert shows at a time and the others wait in
 * order; closing the shown one brings up the next. The callback gets the index of the pressed
 * button, or none when code closed the alert, and it is not called when the owner is destroyed.
 */
#include "platform/native/Alerts.hpp"

#include "platform/display/Rect.hpp"

#include "tests/widgets/TestScreen.hpp"

#include <gtest/gtest.h>

namespace wk {
namespace {

TEST(Alerts, QueueOneAtATimeAndReportThePressedButton)
{
    testing::TestScreen screen;
    Alerts alerts(screen.engine());
    std::vector<std::string> closed;
    // Makes a callback that logs under a name. closed is taken by reference to collect in one
    // place, the name by value because the parameter ends with this call.
    auto record = [&](std::string name) {
        return [&closed, name](AlertResult result) {
            closed.push_back(name + ":" + (result.button ? std::to_string(*result.button) : "none"));
        };
    };
    alerts.show(screen.engine().scope(), "", "Are you sure?", {"Cancel", "Yes"}, record("confirm"));
    alerts.show(screen.engine().scope(), "Missing name", "Please fill in your name", {"Ok"}, record("missing"));
    EXPECT_TRUE(alerts.isShowing());
    // The alert on show is not counted, so two calls leave 1.
    EXPECT_EQ(alerts.queuedCount(), 1u);
    EXPECT_NE(screen.findText("Are you sure?"), nullptr);
    EXPECT_EQ(screen.findText("Missing name"), nullptr);

    ASSERT_TRUE(screen.tapText("Yes"));
    EXPECT_EQ(closed, std::vector<std::string>{"confirm:1"});
    EXPECT_EQ(screen.findText("Are you sure?"), nullptr);
    ASSERT_NE(screen.findText("Missing name"), nullptr);

    ASSERT_TRUE(screen.tapText("Ok"));
    EXPECT_EQ(closed, (std::vector<std::string>{"confirm:1", "missing:0"}));
    EXPECT_FALSE(alerts.isShowing());
}

TEST(Alerts, ModalBackdropSwallowsTouchesAndCodeClosesWithoutButton)
{
    testing::TestScreen screen;
    int stageTouches = 0;
    auto& below = screen.engine().stage().add<Rect>(320, 480, Color{});
    // The comma expression adds 1 on Began and 0 on other phases, then returns true, so the
    // rectangle takes each phase.
    below.onTouch = [&](const TouchEvent& e) { return stageTouches += e.phase == TouchPhase::Began, true; };

    Alerts alerts(screen.engine());
    std::optional<AlertResult> result;
    AlertId submitting =
        alerts.show(screen.engine().scope(), "Submitting", "\nPlease wait while the seed is being uploaded.", {},
                    [&](AlertResult r) { result = r; });
    AlertId queued = alerts.show(screen.engine().scope(), "", "later", {"Ok"});
    screen.tap({20, 20});
    screen.tap({160, 240});
    EXPECT_EQ(stageTouches, 0);

    // Closed while it is still waiting; had the shown alert been closed first, this one would have
    // moved up and left the queue untested.
    alerts.close(queued);
    EXPECT_EQ(alerts.queuedCount(), 0u);
    alerts.close(submitting);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->button);
    EXPECT_FALSE(alerts.isShowing());
    screen.engine().advance(20);
    screen.tap({20, 20});
    EXPECT_EQ(stageTouches, 1);
}

TEST(Alerts, AReleaseOffTheButtonPressesNothing)
{
    testing::TestScreen screen;
    Alerts alerts(screen.engine());
    int closes = 0;
    alerts.show(screen.engine().scope(), "", "Remove?", {"Cancel", "Yes"}, [&](AlertResult) { ++closes; });
    Point yes = *screen.centreOf(*screen.findText("Yes"));
    // The press lands on Yes and the release 120 higher, off the button, so neither a button nor
    // the backdrop may close the alert.
    screen.drag(yes, {yes.x, yes.y - 120});
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(alerts.isShowing());
}

TEST(Alerts, AnAlertShownFromACloseCallbackWaitsItsTurn)
{
    testing::TestScreen screen;
    Alerts alerts(screen.engine());
    // The callback runs with second already waiting, so third lines up behind it instead of taking
    // the free place.
    alerts.show(screen.engine().scope(), "", "first", {"Ok"},
                [&](AlertResult) { alerts.show(screen.engine().scope(), "", "third", {"Ok"}); });
    alerts.show(screen.engine().scope(), "", "second", {"Ok"});
    ASSERT_TRUE(screen.tapText("Ok"));
    EXPECT_NE(screen.findText("second"), nullptr);
    ASSERT_TRUE(screen.tapText("Ok"));
    EXPECT_NE(screen.findText("third"), nullptr);
}

TEST(Alerts, AnAlertGoesWithItsOwnerShownOrQueued)
{
    testing::TestScreen screen;
    Alerts alerts(screen.engine());
    auto first = std::make_unique<Group>();
    auto second = std::make_unique<Group>();
    std::vector<std::string> closed;
    alerts.show(*first, "", "first", {"Ok"}, [&](AlertResult) { closed.push_back("first"); });
    alerts.show(*second, "", "second", {"Ok"}, [&](AlertResult) { closed.push_back("second"); });
    alerts.show(screen.engine().scope(), "", "third", {"Ok"}, [&](AlertResult) { closed.push_back("third"); });

    second.reset();
    // first is shown while second and third wait. Destroying the owner of second takes the queue
    // from 2 to 1; destroying the owner of first then makes room for third. Neither callback runs,
    // so closed ends with third alone.
    EXPECT_EQ(alerts.queuedCount(), 1u);
    first.reset();
    screen.engine().advance(20);
    EXPECT_EQ(screen.findText("first"), nullptr);
    ASSERT_NE(screen.findText("third"), nullptr);
    ASSERT_TRUE(screen.tapText("Ok"));
    EXPECT_EQ(closed, std::vector<std::string>{"third"});
    EXPECT_FALSE(alerts.isShowing());
}

} // namespace
} // namespace wk
