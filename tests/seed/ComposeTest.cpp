/*
 * Follows a comment from the bar to the service: the bar rises with the keyboard, the length is
 * checked in the app, then a "checkNick=" request goes out before "addComment=". Most tests claim
 * a nickname first, so that the check lets the comment through. The send button's height tells
 * where the bar is: 443 when at rest behind the bottom bar, 227 when raised. Failures are set on
 * the network by request name, and the store shows what really arrived.
 */
#include "tests/seed/CommentsFixture.hpp"

#include "platform/display/Image.hpp"
#include "screens/seed/ComposeBar.hpp"

namespace wk {
namespace {

constexpr const char* kSent = ComposeBar::kSent;
constexpr const char* kTooShort = "Your comment must at least be 10 characters long";

TEST_F(CommentsTest, TheBarRisesOverTheKeyboardAndTheFieldStartsEmpty)
{
    launchWith({pageSeed(1, 0)});
    open(1);
    ASSERT_TRUE(sendButton());
    // The button is part of the page even while the bar is down, so its position can be read
    // before the first tap.
    EXPECT_FLOAT_EQ(sendButton()->y, 436 + 7);
    harness.tap(kCommentButton.x, kCommentButton.y);
    harness.advance(100);
    // Still on its way up, with in-out easing.
    EXPECT_GT(sendButton()->y, 220 + 7);
    EXPECT_LT(sendButton()->y, 436 + 7);
    // With the 100 ms above this makes 300 ms, by which time the rise is over.
    harness.advance(200);
    EXPECT_FLOAT_EQ(sendButton()->y, 220 + 7);
    // "space" is the label of a key, so its presence tells whether the keyboard is up.
    EXPECT_TRUE(harness.hasText("space"));
    EXPECT_FALSE(harness.hasText("Type in your message here"));
    harness.type("Hi");
    EXPECT_TRUE(harness.hasText("Hi"));
}

TEST_F(CommentsTest, TenBytesAreSentAndNineAreRefused)
{
    launchWith({pageSeed(1, 0)});
    ownNickname("Tester");
    open(1);
    write("123456789");
    harness.tap(kSend.x, kSend.y);
    harness.advance(100);
    EXPECT_TRUE(harness.hasText(kTooShort));
    ASSERT_TRUE(harness.alertPress("Ok"));
    // The length is judged before anything is sent, so a short text costs no request.
    EXPECT_EQ(requestsWith("checkNick="), 0);

    // The refused text stayed in the field, so one more key makes it ten bytes: "1234567890".
    harness.type("0");
    harness.tap(kSend.x, kSend.y);
    ASSERT_TRUE(harness.runUntilText("Your comment has been sent!", 3000));
    EXPECT_TRUE(harness.hasText(kSent));
    ASSERT_TRUE(harness.alertPress("Ok"));
    EXPECT_EQ(storedComments(1, "Tester"), std::vector<std::string>{"1234567890"});
    harness.advance(400);
    // The bar went back behind the bottom bar and took the keyboard with it.
    EXPECT_FLOAT_EQ(sendButton()->y, 436 + 7);
    EXPECT_FALSE(harness.hasText("space"));
}

// "@Abcde, " is eight bytes: the sign, five letters, the comma and the space. With "x" it is nine
// and refused, with "y" ten and sent.
TEST_F(CommentsTest, AReplyStartsWithTheNameAndThoseBytesCountTowardsTheTen)
{
    launchWith({pageSeed(1, 0)});
    addComment(1, "Abcde", "Where is the temple?");
    ownNickname("Tester");
    open(1);
    ASSERT_TRUE(scrollTo("Name: Abcde"));
    tapReplyOf("Name: Abcde");
    EXPECT_TRUE(harness.hasText("@Abcde, "));
    harness.type("x");
    harness.tap(kSend.x, kSend.y);
    harness.advance(100);
    ASSERT_TRUE(harness.alertPress("Ok"));
    EXPECT_EQ(requestsWith("checkNick="), 0);

    harness.type("y");
    harness.tap(kSend.x, kSend.y);
    ASSERT_TRUE(harness.runUntilText("Your comment has been sent!", 3000));
    ASSERT_TRUE(harness.alertPress("Ok"));
    EXPECT_EQ(storedComments(1, "Tester"), std::vector<std::string>{"@Abcde, xy"});
}

TEST_F(CommentsTest, ACommentWithQueryCharactersAndAccentsArrivesByteForByte)
{
    launchWith({pageSeed(1, 0)});
    ownNickname("Tester");
    open(1);
    // In a query a bare & would end the value, # would cut off the rest and + could be read as a
    // space, so each must be escaped on the way and restored. The last bytes are é and a check
    // mark in UTF-8.
    const std::string text = "a&b?c=d 100% +1 #x caf\xC3\xA9 \xE2\x9C\x93";
    write(text);
    harness.tap(kSend.x, kSend.y);
    ASSERT_TRUE(harness.runUntilText("Your comment has been sent!", 3000));
    EXPECT_EQ(storedComments(1, "Tester"), std::vector<std::string>{text});
}

TEST_F(CommentsTest, ATapBesideTheBarClosesItAndADragScrollsThePageInstead)
{
    launchWith({pageSeed(1, 0)});
    addComments(1, 20);
    open(1);
    write("Half a thought");
    harness.advance(300);
    auto before = textBox("Name: Name018");
    ASSERT_TRUE(before);
    // The finger goes down 80 points outside the bar. The page must follow by more than 40, and
    // the bar must still be raised afterwards, since only a tap closes it.
    harness.drag({160, 100}, {160, 180}, 1000);
    auto after = textBox("Name: Name018");
    ASSERT_TRUE(after);
    EXPECT_GT(after->y, before->y + 40);
    harness.advance(1500);
    EXPECT_FLOAT_EQ(sendButton()->y, 220 + 7);

    harness.tap(kPageAboveTheBar.x, kPageAboveTheBar.y);
    harness.advance(400);
    EXPECT_FLOAT_EQ(sendButton()->y, 436 + 7);
    EXPECT_FALSE(harness.hasText("space"));
}

TEST_F(CommentsTest, AnUnansweredNicknameCheckKeepsTheWaitingLookAndTheBarUp)
{
    launchWith({pageSeed(1, 0)});
    open(1);
    // The request gets no answer at all, so the page has neither a success nor a failure to act
    // on.
    harness.network().drop("checkNick=");
    write("Nice world to start in");
    harness.tap(kSend.x, kSend.y);
    harness.advance(100);
    EXPECT_FALSE(sendButton());
    EXPECT_EQ(picturesNamed("buttons/sendDisabled.png").size(), 1u);
    EXPECT_EQ(spinnersShown(), 1);
    EXPECT_FALSE(harness.hasText("Nice world to start in"));
    // The same tap closes an idle bar, but here the bar has to stay up while the check is pending.
    harness.tap(kPageAboveTheBar.x, kPageAboveTheBar.y);
    harness.advance(10'000);
    EXPECT_EQ(picturesNamed("buttons/sendDisabled.png").size(), 1u);
    EXPECT_EQ(picturesNamed("buttons/sendDisabled.png").front()->stagePosition().y, 220 + 7);
    EXPECT_EQ(requestsWith("addComment="), 0);
}

TEST_F(CommentsTest, ACommentThatCouldNotBeSentStaysInTheBar)
{
    struct Case {
        const char* name;
        void (*arrange)(InProcessTransport& network);
    };
    // The cases share one page and one typed text. Each failure must leave the text in the field,
    // or the next case would have nothing to send.
    const Case cases[] = {
        {"comment reset", [](InProcessTransport& network) { network.fail("addComment="); }},
        {"comment refused", [](InProcessTransport& network) { network.setStatus(500, "addComment="); }},
        {"comment timed out", [](InProcessTransport& network) { network.stall("addComment="); }},
        {"nickname check refused", [](InProcessTransport& network) { network.setStatus(500, "checkNick="); }},
        {"nickname check reset", [](InProcessTransport& network) { network.fail("checkNick="); }},
    };
    launchWith({pageSeed(1, 0)});
    ownNickname("Tester");
    open(1);
    write("Nice world to start in");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(harness.network());
        harness.tap(kSend.x, kSend.y);
        // The limit is one second beyond the transport's stall time, so the stalled request can
        // run out before the wait does.
        ASSERT_TRUE(harness.runUntilText(ComposeBar::kNotSent, InProcessTransport::kDefaultStallMs + 1000));
        EXPECT_FALSE(harness.hasText("Your comment has been sent!"));
        ASSERT_TRUE(harness.alertPress("Ok"));
        harness.advance(300);
        EXPECT_TRUE(harness.hasText("Nice world to start in"));
        EXPECT_FLOAT_EQ(sendButton()->y, 220 + 7);
        EXPECT_EQ(picturesNamed("buttons/sendDisabled.png").size(), 0u);
        // Otherwise the failure would carry over into the next case and into the last send, which
        // has to succeed.
        harness.network().clearSwitches();
    }

    // The refused answer came after the service had stored its copy; the app can't know that, so it sends again.
    const auto storedBefore = storedComments(1, "Tester").size();
    harness.tap(kSend.x, kSend.y);
    ASSERT_TRUE(harness.runUntilText("Your comment has been sent!", 3000));
    auto stored = storedComments(1, "Tester");
    ASSERT_EQ(stored.size(), storedBefore + 1);
    EXPECT_EQ(stored.back(), "Nice world to start in");
}

} // namespace
} // namespace wk
