/*
 * Checks that each scene name has a registered screen, and that the back button of a page opened
 * from the menu leads to the menu again.
 */
#include "tests/harness/AppHarness.hpp"

#include "scenes/stagehand.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

namespace wk {
namespace {

constexpr const char* kFeaturedShown = "Sort by:";
// The back button at the left of a title bar.
constexpr Point kBack{31, 42};

TEST(ReachableScreens, EveryAppSceneHasAScreen)
{
    // Only the registry is looked at, so no seeds are needed.
    AppHarness harness({.seedsPerPlatform = 0});
    for (SceneName name : kAppScenes)
        EXPECT_TRUE(harness.app().scenes().contains(name)) << "no screen registered for \"" << name << "\"";
}

TEST(ReachableScreens, APageOfTheMoreMenuReturnsToTheMenu)
{
    AppHarness harness;
    ASSERT_TRUE(harness.runUntilText(kFeaturedShown, 5000));
    // Waits for the transition to end, so that the next change or tap does not fall into a running
    // one.
    auto changeTo = [&](SceneName scene) {
        harness.stagehand().changeScene(scene, SceneEffect::MoveFromRight);
        return harness.engine().runUntil([&] { return !harness.stagehand().isChangingScene(); }, 2000);
    };
    ASSERT_TRUE(changeTo(kMoreScene));
    ASSERT_TRUE(changeTo(kNewsScene));
    EXPECT_TRUE(harness.hasText("News"));

    harness.tap(kBack.x, kBack.y);
    ASSERT_TRUE(harness.engine().runUntil([&] { return !harness.stagehand().isChangingScene(); }, 2000));
    EXPECT_EQ(harness.stagehand().getCurrScene(), kMoreScene);
    EXPECT_TRUE(harness.hasText("More"));
}

} // namespace
} // namespace wk
