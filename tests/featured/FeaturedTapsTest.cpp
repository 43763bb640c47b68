/*
 * Drives the featured list by text, by screen point and by raw pointer events, then checks which
 * scene is current and what AppState holds. Each test opens the list on generated seeds, acts, and
 * lets the harness run virtual time before it looks, since taps take effect as the engine
 * advances. One test runs once per entry of a table of controls; the rest cover double clicks,
 * platform switching and the row highlight.
 */
#include "tests/featured/FeaturedFixture.hpp"

#include "platform/input/InputDispatcher.hpp"
#include "platform/widgets/TableView.hpp"
#include "scenes/stagehand.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <cctype>

namespace wk {

namespace {

// The state a list leaves behind for the screen it changes to.
struct Expected {
    // The defaults are the list's reset state, so a case names only what its control leaves
    // different.
    std::string platform = "PC";
    std::string order = "id DESC";
    std::string catPC = "new";
    float listPosPC = 0;
    bool categoriesKept = false;
    SceneName scene = kNoScene;
};

struct TapCase {
    const char* name;
    Point at;
    Expected expected;
};

// The picture controls, by where they are drawn: toolbar at y 20 to 64, tab bar from y 431.
const TapCase kTapCases[] = {
    {"categories button", {26, 42}, {.categoriesKept = true, .scene = kCategoriesScene}},
    {"user-uploads half", {190, 42}, {.scene = kUserUploadsScene}},
    {"suggest button", {295, 42}, {.categoriesKept = true, .scene = kContactScene}},
    {"More tab", {280, 450}, {.scene = kMoreScene}},
    {"iOS tab", {120, 450}, {.platform = "iOS", .scene = kFeaturedScene}},
};

// Takes the list fixture and adds the table entry as a parameter, so each control starts from its
// own fresh app.
class FeaturedTapTest : public FeaturedTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(FeaturedTapTest, LeavesTheListStateForTheNextScreen)
{
    const TapCase& tap = GetParam();
    // A first page holds 50 rows, so 60 PC seeds leave ten for "Load more". The two iOS seeds give
    // the iOS tab something to list.
    auto seeds = testSeeds(60);
    for (auto& seed : testSeeds(2, "iOS"))
        seeds.push_back(seed);
    open(seeds);
    AppState& state = harness.state();
    // The user has sorted by rating, filtered, loaded more and scrolled away from the top.
    ASSERT_TRUE(harness.tapText("Ratings"));
    ASSERT_TRUE(settle());
    state.selectedCategories[3] = "Caves";
    scrollToEnd();
    ASSERT_TRUE(harness.tapText("Load more"));
    harness.advance(200);
    // Each value set up here differs from its reset value. Were 120 left at 0, the check after the
    // tap would pass even if nothing had been reset.
    state.listPos["PC"] = 120;
    ASSERT_NE(state.startp, 0);

    harness.tap(tap.at.x, tap.at.y);
    ASSERT_TRUE(settle());
    const Expected& expected = tap.expected;
    EXPECT_EQ(currentScene(), expected.scene);
    EXPECT_EQ(state.platform, expected.platform);
    EXPECT_EQ(state.order, expected.order);
    // Going to the categories keeps the chosen tab, so cat stays "rating" there and is "new" in
    // the other four cases. The order goes back to "id DESC" in all five.
    EXPECT_EQ(state.cat["PC"], tap.expected.scene == kCategoriesScene ? "rating" : expected.catPC);
    EXPECT_EQ(state.listPos["PC"], expected.listPosPC);
    EXPECT_EQ(state.startp, 0);
    EXPECT_EQ(state.popp, 0);
    EXPECT_EQ(state.selectedCategories[3], expected.categoriesKept ? "Caves" : "");
}

// GoogleTest takes only letters, digits and underscores in these names, so "user-uploads half"
// becomes "user_uploads_half".
INSTANTIATE_TEST_SUITE_P(Controls, FeaturedTapTest, ::testing::ValuesIn(kTapCases), [](const auto& testCase) {
    std::string name = testCase.param.name;
    for (char& c : name)
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

TEST_F(FeaturedTest, ADoubleClickOnLoadMoreOpensNoSeedThatLoadedUnderIt)
{
    open(testSeeds(60));
    scrollToEnd();
    auto top = textTop("Load more");
    ASSERT_TRUE(top);
    // The point is kept because the button is gone by the second click, which must land on the
    // same spot. Five points below the text's top is still on the button.
    Point button{160, *top + 5};
    harness.tap(button.x, button.y);
    harness.advance(60);
    ASSERT_FALSE(harness.hasText("Load more")) << "the next page came in under the pointer";
    harness.tap(button.x, button.y);
    ASSERT_TRUE(settle());
    EXPECT_EQ(currentScene(), kFeaturedScene) << "the second click of the double click opens nothing";

    // A moment later the same row opens as any other.
    harness.advance(TableView::kFreshRowMs);
    // Once kFreshRowMs has passed, the tap that was ignored above opens the row at that point.
    harness.tap(button.x, button.y);
    ASSERT_TRUE(settle());
    EXPECT_EQ(currentScene(), kSeedScene);
}

TEST_F(FeaturedTest, SwitchingPlatformShowsTheOtherPlatformNewestFirst)
{
    auto seeds = testSeeds(5);
    for (auto& seed : testSeeds(3, "iOS"))
        seeds.push_back(seed);
    // Both platforms number their seeds from 001, so the platform goes in front to tell
    // "PC-seed003" from "iOS-seed003".
    for (auto& seed : seeds)
        seed.seed = seed.platform + "-" + seed.seed;
    open(seeds);
    EXPECT_TRUE(harness.hasText("PC-seed005"));
    harness.tap(120, 450);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(harness.expectOrder({"iOS-seed003", "iOS-seed002", "iOS-seed001"}));
    EXPECT_FALSE(harness.hasText("PC-seed005"));
    // The tab of the platform on show does nothing.
    harness.tap(120, 450);
    harness.advance(100);
    EXPECT_FALSE(harness.stagehand().isChangingScene());
}

TEST_F(FeaturedTest, PressingARowHighlightsItAndADragCancelsThePress)
{
    open(testSeeds(30));
    // Looks the highlight up by its picture name each time it is called, so it tells what is on
    // show at that moment.
    auto highlightShown = [this] { return picturesShown("ui/rowHighlight.png") > 0; };
    auto top = textTop(seedName(28));
    ASSERT_TRUE(top);
    Point row{160, *top + 10};
    harness.engine().input().pointerDown(row);
    harness.advance(50);
    EXPECT_TRUE(highlightShown());
    // Moving 40 points with the pointer still down turns the press into a drag. The release that
    // follows must then open nothing, even after 500 ms.
    harness.engine().input().pointerMove({160, row.y - 40});
    harness.advance(50);
    EXPECT_FALSE(highlightShown());
    harness.engine().input().pointerUp({160, row.y - 40});
    harness.advance(500);
    EXPECT_EQ(currentScene(), kFeaturedScene);

    // A tap lights the row and opens the seed; the row's own colours come back 100 ms later.
    harness.engine().input().pointerDown(row);
    harness.advance(Engine::kFrameMs);
    harness.engine().input().pointerUp(row);
    harness.advance(Engine::kFrameMs);
    EXPECT_TRUE(highlightShown());
    // These 120 ms outlast the 100 ms the highlight stays after the tap.
    harness.advance(120);
    EXPECT_FALSE(highlightShown());
    ASSERT_TRUE(settle());
    EXPECT_TRUE(harness.hasText("seed 28"));
}

} // namespace

} // namespace wk
