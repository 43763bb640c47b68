/*
 * Puts comments straight into the service's store, then works the seed page as a finger would:
 * opening it, scrolling, tapping reply and typing. Comments have to be stored before open, which
 * waits for the page to settle. Checks read either the drawn page or, through storedComments, what
 * the service holds.
 */
#include "tests/seed/CommentsFixture.hpp"

#include "platform/display/Image.hpp"
#include "seedservice/core/SeedKey.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

namespace wk {

void CommentsTest::addComments(std::int64_t seed, int count)
{
    std::vector<seedservice::CommentRecord> records;
    for (int n = 1; n <= count; ++n) {
        char number[16];
        // Padding to three digits keeps one name from being the start of another: "Name: Name010"
        // is not counted when a test looks for "Name: Name001", whereas "Name1" would also match
        // "Name10".
        std::snprintf(number, sizeof number, "%03d", n);
        records.push_back({"PC",
                           {seedservice::SeedKey::Kind::Catalogue, seed},
                           "someone",
                           std::string("Name") + number,
                           std::string("Message ") + number,
                           "seed",
                           "1.8"});
    }
    ASSERT_TRUE(harness.store().insertComments(records));
}

void CommentsTest::addComment(std::int64_t seed, const std::string& nickname, const std::string& message)
{
    ASSERT_TRUE(harness.store().insertComments(
        {{"PC", {seedservice::SeedKey::Kind::Catalogue, seed}, "someone", nickname, message, "seed", "1.8"}}));
}

void CommentsTest::open(std::int64_t seed)
{
    openFrom(kFeaturedScene, {seed}, 1);
    ASSERT_TRUE(settle());
    // The load errors begin with the same word, so the test that expects them calls openFrom
    // itself.
    ASSERT_EQ(textsStartingWith("Comments"), 1);
}

void CommentsTest::write(const std::string& text)
{
    harness.tap(kCommentButton.x, kCommentButton.y);
    // The bar needs this time to rise and bring up the keyboard before keys are typed.
    harness.advance(300);
    harness.type(text);
}

void CommentsTest::ownNickname(const std::string& nickname)
{
    ASSERT_TRUE(harness.store().claimNickname(harness.state().udid, nickname));
}

std::vector<std::string> CommentsTest::storedComments(std::int64_t seed, const std::string& nickname)
{
    std::vector<std::string> messages;
    auto comments = harness.store().comments("PC", {seedservice::SeedKey::Kind::Catalogue, seed});
    for (const auto& comment : comments.value()) {
        if (comment.nickname == nickname)
            messages.push_back(comment.message);
    }
    return messages;
}

bool CommentsTest::scrollTo(const std::string& text)
{
    for (int drag = 0; drag < 60; ++drag) {
        // The whole box must lie between 70 and 420. The check comes before the drag, so a text
        // already there moves nothing. The page is only ever scrolled downwards, so a text above
        // the view is not found.
        if (auto box = textBox(text); box && box->y > 70 && box->bottom() < 420)
            return true;
        harness.drag({160, 380}, {160, 180});
        harness.advance(1500);
    }
    return false;
}

void CommentsTest::tapReplyOf(const std::string& nameLine)
{
    auto box = textBox(nameLine);
    ASSERT_TRUE(box) << nameLine;
    // The reply button sits at the block's top right, on the name's line.
    harness.tap(293, box->y + box->height / 2);
    harness.advance(300);
}

std::optional<Point> CommentsTest::sendButton()
{
    // While a comment is being sent the bar shows buttons/sendDisabled.png instead, so the result
    // is then empty.
    auto shown = picturesNamed("buttons/send.png");
    if (shown.empty())
        return std::nullopt;
    return shown.front()->stagePosition();
}

void CommentsTest::backspace(int times)
{
    for (int i = 0; i < times; ++i)
        harness.key(Key::Backspace);
}

} // namespace wk
