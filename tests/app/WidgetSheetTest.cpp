/*
 * Writes the widget sheet, a set of PNG pictures of the app's controls, with a headless renderer
 * and then judges the pictures by their pixels. A table of regions names a picture, a box in it, a
 * colour test and the share of the box that must pass. The whole sheet is written first, then the
 * expected files are looked for, then the regions are measured one by one. The boxes follow the
 * sheet's layout, so a control that moves there needs its boxes moved here.
 */
#include "app/WidgetSheet.hpp"

#include "platform/engine/makeRenderer.hpp"
#include "tests/app/Picture.hpp"
#include "tests/widgets/TestScreen.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace wk {
namespace {

using testing::Pixel;

// Green is not looked at. The lead over red keeps white out: 255, 255, 255 is bright enough but
// leads by 0, while 0, 120, 255 passes.
bool blue(Pixel p) { return p.b > 180 && p.b > p.r + 60; }
bool light(Pixel p) { return p.r > 200 && p.g > 200 && p.b > 200; }
// Anything brighter than the sheet's dark background and its faint grid.
bool lit(Pixel p) { return std::max({p.r, p.g, p.b}) > 60; }

// The picture is a file name without its .png. The limits are fractions of the box, both ends
// allowed: 0 to 0.02 lets at most one fiftieth of it pass, which is how a row says that a control
// is not lit.
struct Region {
    const char* picture;
    const char* what;
    float x, y, w, h;
    bool (*test)(Pixel);
    double atLeast;
    double atMost;
};

// Boxes in points where each picture must show its control, or must not. Row 4 of the table is held down;
// the tab-bar sheet selects PC, iOS and Xbox in bars 90 points apart.
const Region kRegions[] = {
    {"buttons", "a pressed button is blue", 185, 96, 40, 22, blue, 0.5, 1},
    {"buttons", "a normal button is not", 115, 96, 40, 22, blue, 0, 0.02},
    {"buttons", "nor a disabled one", 255, 96, 40, 22, blue, 0, 0.02},
    {"table", "the held row lights up", 150, 124, 140, 14, blue, 0.8, 1},
    {"table", "the row under it does not", 150, 164, 140, 14, blue, 0, 0.02},
    {"table", "the PC tab is selected", 28, 440, 24, 20, blue, 0.2, 1},
    {"table", "the iOS tab is not", 108, 440, 24, 20, blue, 0, 0.02},
    {"tabbar", "PC selected in the first bar", 25, 100, 30, 24, blue, 0.15, 1},
    {"tabbar", "iOS not selected in the first bar", 81, 100, 30, 24, blue, 0, 0.02},
    {"tabbar", "iOS selected in the second bar", 81, 190, 30, 24, blue, 0.1, 1},
    {"tabbar", "Xbox selected in the third bar", 145, 280, 30, 24, blue, 0.1, 1},
    {"tabbar", "PC not selected in the third bar", 25, 280, 30, 24, blue, 0, 0.02},
    {"alert-2-buttons", "its left button", 30, 258, 125, 34, blue, 0.02, 1},
    {"alert-2-buttons", "its right button", 165, 258, 125, 34, blue, 0.02, 1},
    {"alert-0-buttons", "no buttons", 30, 258, 260, 34, blue, 0, 0.001},
    {"textfield-hint", "no keyboard", 0, 300, 320, 170, lit, 0, 0.1},
    {"textfield-keyboard", "the keyboard", 0, 300, 320, 170, lit, 0.4, 1},
    {"mail", "the mail's white sheet", 20, 300, 280, 140, light, 0.6, 1},
    {"photos", "the pictures of the library", 5, 70, 310, 400, lit, 0.5, 1},
    {"social", "the log-in button", 40, 258, 240, 40, blue, 0.6, 1},
};

TEST(WidgetSheet, ShowsEveryControlInItsState)
{
    testing::TestScreen screen;
    auto renderer = makeRenderer(RenderTarget::Headless, screen.engine());
    ASSERT_NE(renderer, nullptr);
    screen.engine().setRenderer(std::move(renderer));
    // WORLDKEYS_SHEET_DIR keeps the pictures for a look.
    const char* keep = std::getenv("WORLDKEYS_SHEET_DIR");
    auto dir = keep ? std::filesystem::path(keep) : screen.folder() / "sheet";
    // The checks below read the files written here, so a failure ends the test at once.
    ASSERT_EQ(writeWidgetSheet(screen.engine(), dir), 0);
    for (const char* name : {"buttons", "table", "tabbar", "scrollview", "activity", "alert-0-buttons",
                             "alert-1-button", "alert-2-buttons", "alert-2-stacked", "textfield-hint",
                             "textfield-keyboard", "textbox", "mail", "photos", "social"})
        EXPECT_TRUE(std::filesystem::exists(dir / (std::string(name) + ".png"))) << name;

    std::map<std::string, std::unique_ptr<testing::Picture>> pictures;
    for (const Region& region : kRegions) {
        // The map makes an empty entry on first use, so a picture is opened for the first region
        // that names it and shared by the later ones: the three "buttons" rows use one Picture.
        auto& picture = pictures[region.picture];
        if (!picture)
            picture = std::make_unique<testing::Picture>(dir / (std::string(region.picture) + ".png"));
        ASSERT_TRUE(picture->ok()) << region.picture;
        double share = picture->shareOf(region.x, region.y, region.w, region.h, region.test);
        EXPECT_GE(share, region.atLeast) << region.picture << ": " << region.what;
        EXPECT_LE(share, region.atMost) << region.picture << ": " << region.what;
    }
    // Writing the sheet must leave nothing behind in the engine's overlay.
    EXPECT_EQ(screen.engine().overlay().count(), 0u);
}

} // namespace
} // namespace wk
