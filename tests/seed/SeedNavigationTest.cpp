/*
 * Taps the seed page's arrows and back button at fixed points and tells which seed is on show by
 * the id in its directions. Two tests enter by tapping a row of a three-seed list, so the order,
 * the position and the list to return to come from a real visit. The last one enters through
 * openFrom and sets a seed of an older version against a current one.
 */
#include "tests/seed/SeedFixture.hpp"

#include "platform/display/Image.hpp"
#include "scenes/stagehand.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

namespace wk {
namespace {

constexpr Point kBack{30, 42};
constexpr Point kPrevious{28, 458};
constexpr Point kNext{292, 458};

std::string directions(std::int64_t id) { return "Walk north from spawn " + std::to_string(id) + "."; }

class SeedNavigationTest : public SeedPageTest {
protected:
    void openList()
    {
        launchWith({pageSeed(1, 0), pageSeed(2, 0), pageSeed(3, 0)});
        // Newest first: seed003, seed002, seed001.
        tapRow("seed003");
        ASSERT_TRUE(settle());
    }
    void press(Point at) { harness.tap(at.x, at.y); }
    // Gives -1 when the text is not on the page, so a check for a value above 0 also catches a
    // missing description.
    float descriptionLeft(std::int64_t id) { return textBox(directions(id)).value_or(Box{-1, 0, 0, 0}).x; }
};

TEST_F(SeedNavigationTest, TheArrowsStepThroughTheWholeListAndBackReturnsToIt)
{
    openList();
    // `which` counts from 1 at the top of the list: seed003 is 1, seed001 is 3.
    EXPECT_EQ(harness.state().which, 1);
    press(kNext);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(harness.hasText(directions(2)));
    press(kNext);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(harness.hasText(directions(1)));
    EXPECT_EQ(harness.state().which, 3);
    press(kPrevious);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(harness.hasText(directions(2)));
    // Stepping keeps the list as the page to go back to.
    EXPECT_EQ(harness.state().prevScene, kFeaturedScene);
    press(kBack);
    ASSERT_TRUE(settle());
    EXPECT_EQ(currentScene(), kFeaturedScene);
}

TEST_F(SeedNavigationTest, PastEitherEndThePageBouncesAndStays)
{
    openList();
    struct Case {
        Point arrow;
        int which;
        float away;
    };
    const Case cases[] = {{kPrevious, 1, 10}, {kNext, 3, -10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        // Setting `which` by hand puts the page at either end without stepping there.
        harness.state().which = c.which;
        // The page on show stays seed003's; only `which` says where in the list it is.
        std::int64_t shown = 3;
        float rest = descriptionLeft(shown);
        ASSERT_GT(rest, 0);
        press(c.arrow);
        EXPECT_FALSE(harness.stagehand().isChangingScene());
        EXPECT_EQ(harness.state().which, c.which);
        // 250 ms out without easing, then 110 ms back.
        harness.advance(230);
        // Ten points in 250 ms is 0.04 a millisecond, so a tolerance of 0.6 accepts a reading up
        // to 15 ms before the turn.
        EXPECT_NEAR(descriptionLeft(shown), rest + c.away, 0.6);
        harness.advance(120);
        EXPECT_NEAR(descriptionLeft(shown), rest, 0.5);
    }
}

TEST_F(SeedNavigationTest, ASeedOfAnOlderVersionHasNoRatingNorCommentButtonButItsComments)
{
    launchWith({pageSeed(1, 0), pageSeed(2, 0, "PC", "1.2")});
    openFrom(kOlderVersionsScene, {std::int64_t{2}}, 1);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(harness.hasText(directions(2)));
    EXPECT_FALSE(harness.hasText("Rate now!"));
    EXPECT_FALSE(harness.hasText("0 ratings"));
    EXPECT_TRUE(picturesNamed("stars/").empty());
    EXPECT_TRUE(picturesNamed("buttons/comment").empty());
    EXPECT_EQ(requestsWith("fetchComments="), 1);
    EXPECT_TRUE(harness.hasText("Be the first to comment this seed!"));
    EXPECT_FALSE(harness.hasText("Loading comments.."));
    // Without a rating strip the device's earlier vote is not asked for, so the one request
    // counted at the end belongs to the second seed.
    EXPECT_EQ(requestsWith("checkVotes="), 0);

    openFrom(kFeaturedScene, {std::int64_t{1}}, 1);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(harness.hasText("Rate now!"));
    EXPECT_EQ(picturesNamed("buttons/comment").size(), 1u);
    EXPECT_EQ(requestsWith("checkVotes="), 1);
}

} // namespace
} // namespace wk
