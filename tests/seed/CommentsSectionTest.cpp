/*
 * Covers the comments part of the seed page: how many blocks are drawn, what each looks like and
 * what is said when the answer is empty, broken or huge. Ordinary comments go through the
 * service's store, while odd answers are set on the in-process network under "fetchComments="
 * before the page opens. Since the page asks for comments as it opens, either kind of setup has to
 * come first.
 */
#include "tests/seed/CommentsFixture.hpp"

#include "platform/display/Rect.hpp"
#include "platform/driver/ScreenReader.hpp"
#include "state/SceneNames.hpp"

namespace wk {
namespace {

TEST_F(CommentsTest, AHundredCommentsShowFortyFiveAtATimeFromTheOneAnswer)
{
    launchWith({pageSeed(1, 0)});
    addComments(1, 100);
    open(1);
    EXPECT_EQ(blocksDrawn(), 45);
    // Each block has one reply button, so this count has to agree with the blocks.
    EXPECT_EQ(picturesNamed("buttons/reply.png").size(), 45u);
    EXPECT_EQ(textsStartingWith("Name: Name045"), 1);
    EXPECT_EQ(textsStartingWith("Name: Name046"), 0);

    // Each tap adds up to 45 blocks: 45 becomes 90, then the last ten make 100 and the row has
    // nothing left to offer.
    for (int shownAfter : {90, 100}) {
        SCOPED_TRACE(shownAfter);
        ASSERT_TRUE(scrollTo("Load more comments"));
        ASSERT_TRUE(harness.tapText("Load more comments"));
        // The row gives way to this line at once, and the blocks follow within 200 ms. The request
        // count after the loop shows that they come from the answer already held.
        EXPECT_TRUE(harness.hasText("Fetching comments.."));
        EXPECT_EQ(textsStartingWith("Load more comments"), 0);
        harness.advance(200);
        EXPECT_FALSE(harness.hasText("Fetching comments.."));
        EXPECT_EQ(blocksDrawn(), shownAfter);
    }
    EXPECT_EQ(textsStartingWith("Load more comments"), 0);
    EXPECT_EQ(requestsWith("fetchComments="), 1);
    ASSERT_TRUE(scrollTo("Message 100"));
    EXPECT_TRUE(harness.expectOrder({"Name: Name099", "Message 099", "Name: Name100", "Message 100"}));
}

TEST_F(CommentsTest, ExactlyFortyFiveShowWithoutALoadMoreRowAndNoneAskForTheFirst)
{
    launchWith({pageSeed(1, 0), pageSeed(2, 0)});
    addComments(1, 45);
    open(1);
    EXPECT_EQ(blocksDrawn(), 45);
    EXPECT_EQ(textsStartingWith("Load more comments"), 0);
    EXPECT_EQ(textsStartingWith("Be the first"), 0);
    EXPECT_EQ(textsStartingWith("Loading comments.."), 0);

    // Seed 2 has no comments, so a valid but empty answer must lead to the invitation.
    open(2);
    EXPECT_EQ(blocksDrawn(), 0);
    EXPECT_TRUE(scrollTo("Be the first to comment this seed!"));
}

TEST_F(CommentsTest, EvenBlocksLieOnTheFaintBackgroundAndOddOnesOnNone)
{
    launchWith({pageSeed(1, 0)});
    addComments(1, 4);
    open(1);
    ASSERT_TRUE(scrollTo("Message 004"));
    std::vector<float> faint;
    // The faint backgrounds are the full-width rectangles of white at alpha 15.
    std::function<void(const DisplayObject&)> walk = [&](const DisplayObject& object) {
        if (auto* rect = dynamic_cast<const Rect*>(&object);
            rect && rect->isShown() && rect->fill == Color{255, 255, 255, 15})
            faint.push_back(rect->stagePosition().y);
        if (auto* group = dynamic_cast<const Group*>(&object))
            for (const auto& child : group->children())
                walk(*child);
    };
    walk(harness.engine().stage());
    // This must hold before faint[0] and faint[1] are read below.
    ASSERT_EQ(faint.size(), 2u);
    // Each lies a few points above its block's name: the second and the fourth.
    for (auto [name, top] : {std::pair{"Name: Name002", faint[0]}, std::pair{"Name: Name004", faint[1]}}) {
        auto box = textBox(name);
        ASSERT_TRUE(box) << name;
        EXPECT_NEAR(box->y - top, 5, 1) << name;
    }
}

TEST_F(CommentsTest, AnAnswerThatCannotBeReadSaysSoAndAHalfReadableOneShowsItsGoodComments)
{
    launchWith({pageSeed(1, 0)});
    struct Case {
        const char* name;
        std::function<void(InProcessTransport&)> network;
        std::vector<std::string> shown;
    };
    // An answer with no readable comment counts as a failure, not as an empty list: in
    // [1,{"nickname":2,"message":"m"}] neither element will do, so the error shows and not the
    // invitation. With one bad element between two good ones, the good ones show in their order
    // and nothing is said of the third.
    const Case cases[] = {
        // No answer at all is no connection, not a bad answer.
        {"failed", [](InProcessTransport& n) { n.fail("fetchComments="); }, {"Comments need a connection"}},
        {"error status",
         [](InProcessTransport& n) { n.setStatus(500, "fetchComments="); },
         {"Comments could not be loaded"}},
        {"not JSON",
         [](InProcessTransport& n) { n.setBody("<html>busy</html>", "fetchComments="); },
         {"Comments could not be loaded"}},
        {"an object",
         [](InProcessTransport& n) { n.setBody(R"({"nickname":"A"})", "fetchComments="); },
         {"Comments could not be loaded"}},
        {"only bad elements",
         [](InProcessTransport& n) { n.setBody(R"([1,{"nickname":2,"message":"m"}])", "fetchComments="); },
         {"Comments could not be loaded"}},
        {"some bad elements",
         [](InProcessTransport& n) {
             n.setBody(R"([{"nickname":"Al","message":"First"},{"nickname":7},{"nickname":"Bo","message":"Second"}])",
                       "fetchComments=");
         },
         {"Name: Al", "First", "Name: Bo", "Second"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A switch stays set until cleared, so without this the case before would still shape the
        // answer to this one.
        harness.network().clearSwitches();
        c.network(harness.network());
        openFrom(kFeaturedScene, {std::int64_t{1}}, 1);
        ASSERT_TRUE(settle());
        // Scrolling to the last expected text waits for the end of the list, with the others above
        // it.
        ASSERT_TRUE(scrollTo(c.shown.back()));
        EXPECT_TRUE(harness.expectOrder(c.shown));
        EXPECT_FALSE(harness.hasText("Loading comments.."));
        EXPECT_EQ(textsStartingWith("Be the first"), 0);
    }
}

TEST_F(CommentsTest, ANicknameHoldingLineBreaksStaysOnItsOneLine)
{
    launchWith({pageSeed(1, 0)});
    // In the raw string the backslashes reach the JSON parser, which turns them into real line
    // breaks. The name must then read "Al Bo Cy": the pair \r\n becomes one space, not two.
    harness.network().setBody(R"([{"nickname":"Al\nBo\r\nCy","message":"First message"}])", "fetchComments=");
    open(1);
    ASSERT_TRUE(scrollTo("First message"));
    auto texts = visibleTexts(harness.engine());
    auto name = findVisibleText(texts, "Name: Al Bo Cy");
    auto message = findVisibleText(texts, "First message");
    ASSERT_TRUE(name && message);
    // The name's bottom edge may touch the top of the message but not pass it.
    EXPECT_LE(name->box.y + name->box.height, message->box.y) << "the name is not drawn over the message";
}

TEST_F(CommentsTest, AHugeAnswerDrawsFortyFiveBlocksAndCutsAnAbsurdMessage)
{
    launchWith({pageSeed(1, 0)});
    std::string body = "[";
    // One message of a million bytes comes first, so it is among the 45 blocks drawn. The other
    // 9,999 comments are short and test the number alone.
    body += R"({"nickname":"Giant","message":")" + std::string(1'000'000, 'w') + R"("})";
    for (int n = 2; n <= 10'000; ++n)
        body += R"(,{"nickname":"N)" + std::to_string(n) + R"(","message":"short one"})";
    body += "]";
    harness.network().setBody(body, "fetchComments=");
    open(1);
    EXPECT_EQ(blocksDrawn(), 45);
    EXPECT_EQ(textsStartingWith("Name: Giant"), 1);
    // The message is drawn cut, ending in an ellipsis.
    EXPECT_EQ(textsStartingWith(std::string(2000, 'w') + "\xE2\x80\xA6"), 1);
}

TEST_F(CommentsTest, OnAnOlderVersionsPageCommentsShowWithoutReplyButtons)
{
    launchWith({pageSeed(1, 0, "PC", "1.2")});
    addComments(1, 3);
    // The fixture's open starts from the featured list, so this page is reached through openFrom
    // with the older-versions scene.
    openFrom(kOlderVersionsScene, {std::int64_t{1}}, 1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(blocksDrawn(), 3);
    // The comments stay readable here, but there is no way to answer them or to write a new one.
    EXPECT_TRUE(picturesNamed("buttons/reply.png").empty());
    EXPECT_TRUE(picturesNamed("buttons/comment").empty());
}

} // namespace
} // namespace wk
