/*
 * Checks what a launch leaves behind: the start values of the state, the splash before any screen,
 * the failure path of a screen that cannot be loaded, and how each device model fills its display.
 * The state tests read the harness directly. The display test instead puts a red marker on the
 * stage, writes a screenshot and reads the pixels back through Picture, so it covers scaling and
 * stage offset together.
 */
#include "tests/harness/AppHarness.hpp"

#include "platform/display/Rect.hpp"
#include "platform/native/Alerts.hpp"
#include "platform/native/Device.hpp"
#include "scenes/stagehand.hpp"
#include "state/AppState.hpp"
#include "tests/app/Picture.hpp"

#include <gmock/gmock.h>

namespace wk {
namespace {

TEST(Launch, StateTakesItsStartValues)
{
    AppHarness harness;
    const AppState& state = harness.state();
    EXPECT_EQ(state.platform, "PC");
    EXPECT_EQ(state.order, "id DESC");
    EXPECT_TRUE(state.stat);
    EXPECT_EQ(state.startp, 0);
    EXPECT_EQ(state.popp, 0);
    EXPECT_EQ(state.selectedCategories.size(), 29u);
    for (const auto& slot : state.selectedCategories)
        EXPECT_EQ(slot, "");
    // The launch has happened, yet no scene is current until start-up asks for one.
    EXPECT_EQ(state.scene, kNoScene);
    EXPECT_EQ(state.prevScene, kNoScene);
    EXPECT_EQ(state.which, 0);
    EXPECT_TRUE(state.pageTable.empty());
    EXPECT_FALSE(state.organizeImages);
    EXPECT_FALSE(state.isDownloading);
    EXPECT_TRUE(state.doDownload);
    EXPECT_FALSE(state.pushtoken);
    EXPECT_EQ(state.cat, (std::map<std::string, std::string>{{"PC", "new"}, {"iOS", "new"}, {"Xbox", "new"}}));
    EXPECT_EQ(state.listPos, (std::map<std::string, float>{{"PC", 0}, {"iOS", 0}, {"Xbox", 0}}));
    EXPECT_TRUE(Device::isIdentifier(state.udid)) << state.udid;
    // The state's identifier has to be the device's own, not merely a well-formed one.
    EXPECT_EQ(state.udid, harness.app().device().identifier());
}

TEST(Launch, TheSplashShowsAndNoScreenYet)
{
    // With the database still on its way, start-up has not yet asked for a screen.
    AppHarness harness({.launch = LaunchNow::No});
    harness.network().drop("db.sqlite");
    harness.launch();
    harness.advance(500);
    EXPECT_TRUE(harness.hasText("Worldkeys"));
    EXPECT_EQ(harness.stagehand().getCurrScene(), kNoScene);
    EXPECT_EQ(harness.engine().display().statusBar, StatusBarStyle::Dark);
}

TEST(Launch, AKindleFireUsesTheTopOfTheScreenForTheStageNotForAStatusBar)
{
    AppHarness harness({.model = "Kindle Fire"});
    EXPECT_EQ(harness.engine().display().statusBar, StatusBarStyle::Hidden);
    EXPECT_EQ(harness.engine().stage().y, -20);
}

TEST(Launch, AFaultyScreenModuleEndsTheAppWithAFailureCode)
{
    AppHarness harness;
    // The refusal is reported at once by the return value; the alert needs the loop to run, and
    // quitting waits until the alert is pressed.
    EXPECT_FALSE(harness.stagehand().changeScene(SceneName("nowhere")));
    harness.advance(100);
    EXPECT_TRUE(harness.hasText("Stagehand Class - ERROR"));
    EXPECT_FALSE(harness.engine().isQuitting()) << "the app waits for the alert";
    ASSERT_TRUE(harness.alertPress("OK"));
    EXPECT_TRUE(harness.engine().isQuitting());
    EXPECT_EQ(harness.engine().exitCode(), 1);
    EXPECT_THAT(harness.console(), ::testing::HasSubstr("Stagehand ERROR: Failed to load module 'nowhere'"));
}

using testing::Picture;
using testing::Pixel;

// Leaves some play around pure red (255, 0, 0), since scaling may shift a colour slightly.
bool isMarker(Pixel p) { return p.r > 200 && p.g < 40 && p.b < 40; }
bool isBlack(Pixel p) { return p.r < 4 && p.g < 4 && p.b < 4; }

struct ModelCase {
    const char* model;
    int pixelWidth;
    int pixelHeight;
    // Where a marker put at stage point (100, 200) lands, in pixels, and where it would land without an offset.
    int markerX;
    // The points looked at are the middle of the 20 by 20 marker, stage point (110, 210). On an
    // iPad that is 110 * 1.2 * 2 = 264 and 210 * 512 / 480 * 2 = 448. On a Kindle Fire the height
    // becomes (210 - 20) * 512 / 480 * 2, about 405, against 448 without the offset.
    int markerY;
    int unshiftedY;
};

class ModelDisplay : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ModelDisplay, FillsTheScreenAsTheModelAsks)
{
    const ModelCase& row = GetParam();
    AppHarness harness(HarnessOptions{.model = row.model});
    auto& marker = harness.engine().stage().add<Rect>(20, 20, Color{255, 0, 0, 255});
    marker.setPosition(100, 200);
    auto shot = std::filesystem::path(harness.documents()) / "screen.png";
    ASSERT_TRUE(harness.screenshot(shot));

    Picture picture(shot);
    ASSERT_TRUE(picture.ok());
    EXPECT_EQ(picture.width(), row.pixelWidth);
    EXPECT_EQ(picture.height(), row.pixelHeight);
    EXPECT_TRUE(isMarker(picture.at(row.markerX, row.markerY)));
    // Only a model with an offset has two different heights to tell apart; for the others this
    // would contradict the check above.
    if (row.unshiftedY != row.markerY) {
        EXPECT_FALSE(isMarker(picture.at(row.markerX, row.unshiftedY)));
    }
    // Stretched or exactly fitting: the splash reaches every edge, with no bars.
    EXPECT_FALSE(isBlack(picture.at(2, row.pixelHeight / 2)));
    // Three less than the width is the third pixel from the right, matching column 2 on the left.
    EXPECT_FALSE(isBlack(picture.at(row.pixelWidth - 3, row.pixelHeight / 2)));
}

// At 2 pixels a point. iPad: 384 x 512 points, so x scales by 1.2 and y by 512 / 480. Kindle Fire:
// 300 x 512 points and the stage 20 points higher.
INSTANTIATE_TEST_SUITE_P(Models, ModelDisplay,
                         ::testing::Values(ModelCase{"iPhone", 640, 960, 220, 420, 420},
                                           ModelCase{"iPad", 768, 1024, 264, 448, 448},
                                           ModelCase{"Kindle Fire", 600, 1024, 206, 405, 448}));

} // namespace
} // namespace wk
