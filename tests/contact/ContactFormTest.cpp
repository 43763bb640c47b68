#include "tests/contact/ContactFixture.hpp"

namespace wk {

TEST_F(ContactTest, Smoke)
{
    open();
    harness.screenshot("/tmp/contact-empty.png");
    fillNameAndSeed();
    ASSERT_TRUE(tickVersion("PC 1.9"));
    waitForCheck();
    ASSERT_TRUE(pickPhoto("shot1.jpg"));
    tap(contactAt::slot(2));
    ASSERT_TRUE(pickPhoto("shot2.jpg"));
    harness.screenshot("/tmp/contact-filled.png");
    tap(contactAt::kSend);
    harness.screenshot("/tmp/contact-reminder.png");
    ASSERT_TRUE(harness.alertPress("Ok"));
    harness.advance(100);
    harness.screenshot("/tmp/contact-submitting.png");
    ASSERT_TRUE(harness.runUntilText("Upload completed", 5000));
    harness.screenshot("/tmp/contact-done.png");
}

} // namespace wk
