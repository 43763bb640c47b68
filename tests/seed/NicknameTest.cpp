/*
 * Takes a device without a nickname through the chooser that appears when it sends a comment. The
 * tests get there through reachChooser(), which publishes a seed, opens its page, writes a comment
 * and taps send. A name then goes in through choose() or is typed directly, and the checks look at
 * the screen, the requests sent and the service's store.
 */
#include "tests/seed/CommentsFixture.hpp"

#include "screens/seed/ComposeBar.hpp"

namespace wk {
namespace {

class NicknameTest : public CommentsTest {
protected:
    // Writes a comment on seed 1 and sends it from a device without a nickname, which opens the chooser.
    void reachChooser(const std::string& comment = "Found it at once, thanks")
    {
        launchWith({pageSeed(1, 0)});
        open(1);
        write(comment);
        harness.tap(kSend.x, kSend.y);
        ASSERT_TRUE(harness.runUntilText("Choose a nickname", 3000));
    }
    void choose(const std::string& nickname)
    {
        // Empties the field of what an earlier attempt left: 30 is more than the 20 bytes it
        // accepts.
        backspace(30);
        harness.type(nickname);
        harness.tap(kChoose.x, kChoose.y);
        harness.advance(100);
    }
};

TEST_F(NicknameTest, OnlyAsciiLettersAndDigitsAreAName)
{
    reachChooser();
    struct Case {
        const char* typed;
        const char* alert;
    };
    // Only the empty name has an alert of its own. The others each hold one thing that is no ASCII
    // letter or digit: an underscore, a space, a two-byte UTF-8 letter, a hyphen.
    const Case refused[] = {
        {"", "Please fill in a nickname"},   {"Steve_99", "Invalid nickname"}, {"Steve 99", "Invalid nickname"},
        {"Ren\xC3\xA9", "Invalid nickname"}, {"x-1", "Invalid nickname"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.typed);
        choose(c.typed);
        EXPECT_TRUE(harness.hasText(c.alert));
        ASSERT_TRUE(harness.alertPress("Ok"));
        EXPECT_TRUE(harness.hasText("Choose a nickname"));
    }
    // The five refusals are made on the device, before a request goes out.
    EXPECT_EQ(requestsWith("addNick="), 0);

    choose("Steve99");
    ASSERT_TRUE(harness.runUntilText("Your comment has been sent!", 3000));
    ASSERT_TRUE(harness.alertPress("Ok"));
    // The closing & pins the end of the value, so a longer name such as Steve999 would not count.
    EXPECT_EQ(requestsWith("addNick=Steve99&"), 1);
    EXPECT_EQ(storedComments(1, "Steve99"), std::vector<std::string>{"Found it at once, thanks"});
    EXPECT_FALSE(harness.hasText("Choose a nickname"));
}

TEST_F(NicknameTest, ANameIsCutToTwentyBytesWhileTyping)
{
    reachChooser();
    // 25 letters go in, a to y, and the 20 up to t stay.
    harness.type("abcdefghijklmnopqrstuvwxy");
    EXPECT_TRUE(harness.hasText("abcdefghijklmnopqrst"));
    EXPECT_FALSE(harness.hasText("abcdefghijklmnopqrstu"));
    // Tapped directly, because choose() would clear the field first.
    harness.tap(kChoose.x, kChoose.y);
    ASSERT_TRUE(harness.runUntilText("Your comment has been sent!", 3000));
    EXPECT_EQ(storedComments(1, "abcdefghijklmnopqrst").size(), 1u);
}

TEST_F(NicknameTest, ATakenNameAsksForAnotherAndTheSecondChoiceIsSent)
{
    reachChooser();
    ASSERT_TRUE(harness.store().claimNickname("another-device", "Taken1"));
    // The answer takes 500 ms and choose() lets only 100 ms pass, so the checks below catch the
    // wait.
    harness.network().delay(500, "addNick=");
    choose("Taken1");
    // The choose button waits, covered, while the name is checked.
    EXPECT_EQ(picturesNamed("buttons/chooseDisabled.png").size(), 1u);
    EXPECT_TRUE(picturesNamed("buttons/choose.png").empty());
    ASSERT_TRUE(harness.runUntilText(ComposeBar::kNameTaken, 3000));
    ASSERT_TRUE(harness.alertPress("Ok"));
    EXPECT_EQ(picturesNamed("buttons/choose.png").size(), 1u);
    EXPECT_TRUE(picturesNamed("buttons/chooseDisabled.png").empty());

    choose("Taken2");
    ASSERT_TRUE(harness.runUntilText("Your comment has been sent!", 3000));
    EXPECT_EQ(requestsWith("addNick="), 2);
    EXPECT_TRUE(storedComments(1, "Taken1").empty());
    EXPECT_EQ(storedComments(1, "Taken2").size(), 1u);
}

TEST_F(NicknameTest, CancelKeepsTheCommentInTheOpenBar)
{
    reachChooser("Kept while I think of a name");
    harness.tap(kCancel.x, kCancel.y);
    harness.advance(400);
    EXPECT_FALSE(harness.hasText("Choose a nickname"));
    EXPECT_TRUE(harness.hasText("Kept while I think of a name"));
    ASSERT_TRUE(sendButton());
    // At y 227 the bar is still open; hidden, it would put the button at 443.
    EXPECT_FLOAT_EQ(sendButton()->y, 220 + 7);
    // The field has the keyboard back, and what is typed goes on after the comment.
    harness.type("!");
    EXPECT_TRUE(harness.hasText("Kept while I think of a name!"));
    EXPECT_EQ(requestsWith("addComment="), 0);
}

} // namespace
} // namespace wk
