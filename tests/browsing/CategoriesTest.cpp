/*
 * Checks the categories screen from the user's side: which rows each platform offers, how a tap
 * fills or clears a slot, and what Done does to the list behind it. The usual path opens the
 * featured list with test seeds, goes to the categories, reveals and taps rows, and leaves by
 * Done. The selection lives in the app state as numbered slots, one for each place in the
 * platform's table, so the tests compare those slots as well as the ticks on show. Rows further
 * down must be revealed before they can be tapped.
 */
#include "tests/browsing/BrowsingFixture.hpp"

#include "data/Categories.hpp"
#include "platform/display/Image.hpp"
#include "scenes/stagehand.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace wk {

namespace {

// Copies the names into strings so that they compare directly with the rows read from the screen.
std::vector<std::string> namesOf(const std::string& platform)
{
    auto names = categoriesOf(platform);
    return {names.begin(), names.end()};
}

// The list's texts that are category names of the platform, in the order shown.
std::vector<std::string> categoryRows(const std::vector<std::string>& texts, const std::string& platform)
{
    auto names = namesOf(platform);
    std::vector<std::string> rows;
    for (const std::string& text : texts) {
        if (std::find(names.begin(), names.end(), text) != names.end())
            rows.push_back(text);
    }
    return rows;
}

class CategoriesTest : public BrowsingTest {
protected:
    // Leaves the scene check to the caller, since Done leads back to the featured list or to the
    // user uploads, depending on where the categories were opened from.
    void tapDone()
    {
        harness.tap(31, 42);
        ASSERT_TRUE(settle());
    }
};

TEST_F(CategoriesTest, FromTheFeaturedListThePcListLeadsToFavouritesAndOlderVersionsFirst)
{
    open(testSeeds(3));
    openCategories();
    EXPECT_TRUE(harness.expectOrder({"Categories", "Favorites", "Older versions", "Caves", "Cliffs", "Craters"}));
    auto texts = listTexts();
    auto rows = categoryRows(texts, "PC");
    EXPECT_EQ(rows, namesOf("PC"));
    EXPECT_EQ(rows.size(), 29u);
    // The table's order, not the alphabet's.
    auto islands = std::find(rows.begin(), rows.end(), "Islands");
    // By the alphabet Ice would come before Islands; the PC table has it right after.
    EXPECT_EQ(*(islands + 1), "Ice");
}

// The scene is changed directly here because openCategories() taps the button of the featured
// list. Without the two extra rows, Caves is the first row and fills slot 1.
TEST_F(CategoriesTest, FromTheUserUploadsTheListHoldsOnlyThePlatformsCategories)
{
    open(testSeeds(3));
    harness.state().platform = "iOS";
    harness.stagehand().changeScene(kUserUploadsScene);
    ASSERT_TRUE(settle());
    harness.stagehand().changeScene(kCategoriesScene, SceneEffect::OverFromBottom);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(harness.hasText("Favorites"));
    EXPECT_FALSE(harness.hasText("Older versions"));
    EXPECT_TRUE(harness.expectOrder({"Categories", "Caves", "Cliffs", "Deserts"}));
    EXPECT_EQ(categoryRows(listTexts(), "iOS"), namesOf("iOS"));

    // listTexts() has left the list at its end; this drag takes it back to the top, so that the
    // tap by coordinates lands on the first row.
    harness.drag({160, 100}, {160, 460}, 300);
    harness.advance(1500);
    // The first row right under the title bar.
    harness.tap(160, 64 + 22);
    harness.advance(200);
    EXPECT_EQ(selectedSlots(), std::vector<std::string>{"1=Caves"});
    tapDone();
    EXPECT_EQ(currentScene(), kUserUploadsScene);
    EXPECT_EQ(selectedSlots(), std::vector<std::string>{"1=Caves"});
}

// A slot's number comes from the row's place in the PC table, not from the order of the taps:
// Caves is 1, Lava 11, Mine shafts 12. Clearing slot 12 must leave the other two alone. Minerals
// is never tapped and shows that a tick doesn't spill over to another row.
TEST_F(CategoriesTest, CheckingRowsFillsTheirSlotsAndCheckingAgainClearsThem)
{
    open(testSeeds(3));
    openCategories();
    ASSERT_TRUE(harness.tapText("Caves"));
    ASSERT_TRUE(reveal("Lava"));
    ASSERT_TRUE(harness.tapText("Lava"));
    ASSERT_TRUE(reveal("Mine shafts"));
    ASSERT_TRUE(harness.tapText("Mine shafts"));
    harness.advance(100);
    EXPECT_EQ(selectedSlots(), (std::vector<std::string>{"1=Caves", "11=Lava", "12=Mine shafts"}));
    EXPECT_TRUE(ticked("Lava"));
    EXPECT_TRUE(ticked("Mine shafts"));
    EXPECT_FALSE(ticked("Minerals"));
    ASSERT_TRUE(harness.tapText("Mine shafts"));
    harness.advance(100);
    EXPECT_EQ(selectedSlots(), (std::vector<std::string>{"1=Caves", "11=Lava"}));
    EXPECT_FALSE(ticked("Mine shafts"));
    EXPECT_TRUE(ticked("Lava"));
}

TEST_F(CategoriesTest, ACategoryRowLightsUpFor20MsAndTheExtraRowsFor100Ms)
{
    open(testSeeds(3));
    openCategories();
    ASSERT_TRUE(harness.tapText("Cliffs"));
    EXPECT_EQ(picturesShown("ui/rowHighlight.png"), 1);
    harness.advance(40);
    EXPECT_EQ(picturesShown("ui/rowHighlight.png"), 0);

    ASSERT_TRUE(harness.tapText("Older versions"));
    // After 60 ms a category row would be dark again, so a light still on tells the longer time of
    // the extra rows from the short one.
    harness.advance(60);
    EXPECT_EQ(picturesShown("ui/rowHighlight.png"), 1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(currentScene(), kOlderVersionsScene);
}

// One checked category is enough for a seed to stay, and part of a word matches: Water finds
// "Waterfalls" of seed 6, Lava finds seeds 4 and 1. Sorting by rating beforehand shows that Done
// also puts the order back to "new", hence 6, 4, 1.
TEST_F(CategoriesTest, DoneReturnsToTheListNarrowedToTheCheckedCategoriesNewestFirst)
{
    auto seeds = testSeeds(6);
    seeds[0].categories = "Lava, Ice";
    seeds[1].categories = "Deep caves";
    seeds[2].categories = "Villages";
    seeds[3].categories = "Lava";
    seeds[4].categories = "Snow";
    seeds[5].categories = "Waterfalls";
    open(seeds);
    ASSERT_TRUE(harness.tapText("Ratings"));
    ASSERT_TRUE(settle());
    ASSERT_EQ(harness.state().cat["PC"], "rating");
    openCategories();
    ASSERT_TRUE(reveal("Lava"));
    ASSERT_TRUE(harness.tapText("Lava"));
    ASSERT_TRUE(reveal("Water"));
    ASSERT_TRUE(harness.tapText("Water"));
    tapDone();
    EXPECT_EQ(currentScene(), kFeaturedScene);
    EXPECT_EQ(harness.state().cat["PC"], "new");
    EXPECT_TRUE(harness.expectOrder({"Sort by:", seedName(6), seedName(4), seedName(1)}));
    for (int id : {2, 3, 5})
        EXPECT_FALSE(harness.hasText(seedName(id))) << id;

    // Unselect all, then Done: no filter at all.
    openCategories();
    harness.tap(320 - 31, 42);
    harness.advance(100);
    EXPECT_TRUE(selectedSlots().empty());
    EXPECT_TRUE(picturePositions("ui/checkBoxTicked.png").empty());
    tapDone();
    EXPECT_TRUE(harness.expectOrder({seedName(6), seedName(5), seedName(4), seedName(3), seedName(2), seedName(1)}));
}

// The paging, sort and scroll values are set by hand while the categories are open, so only Done
// can have reset them. The reset covers platforms that are not on show: iOS goes from "rating"
// back to "new".
TEST_F(CategoriesTest, DoneResetsTheListStateOfEveryPlatformInItsOrder)
{
    open(testSeeds(60));
    AppState& state = harness.state();
    openCategories();
    state.cat["iOS"] = "rating";
    state.startp = 50;
    state.popp = 25;
    state.listPos["PC"] = 300;
    tapDone();
    EXPECT_EQ(state.startp, 0);
    EXPECT_EQ(state.popp, 0);
    for (const char* platform : {"PC", "iOS", "Xbox"})
        EXPECT_EQ(state.cat[platform], "new") << platform;
    EXPECT_EQ(state.listPos["PC"], 0);
    EXPECT_TRUE(harness.expectOrder({"Sort by:", seedName(60), seedName(59)}));
    // The newest seed must start above 104 points, which holds only if the list is at its top and
    // not still scrolled by the 300 set above.
    EXPECT_LT(*textTop(seedName(60)), 64 + 30 + 10);
}

// The button mirrors Done at the right edge, at 320 - 31 = 289. Villages lies far enough down that
// reveal() has to scroll, so a list rebuilt from its top would move the row.
TEST_F(CategoriesTest, UnselectAllKeepsTheListWhereItWas)
{
    open(testSeeds(3));
    openCategories();
    ASSERT_TRUE(reveal("Villages"));
    ASSERT_TRUE(harness.tapText("Villages"));
    harness.advance(100);
    auto before = textTop("Villages");
    harness.tap(320 - 31, 42);
    harness.advance(100);
    EXPECT_EQ(textTop("Villages"), before);
    EXPECT_TRUE(selectedSlots().empty());
}

// The flag reads the other way round: stat set to true means pictures are off. Flag and platform
// are both set while the featured list is on show, before the categories are opened.
TEST_F(CategoriesTest, IconsShowOnlyWithPicturesOnAndEveryOneIsDrawn)
{
    open(testSeeds(3));
    harness.state().stat = true;
    openCategories();
    EXPECT_EQ(picturesShown("categories/caves.png"), 0);
    EXPECT_EQ(picturesShown("categories/favourites.png"), 0);
    tapDone();

    harness.state().stat = false;
    for (const char* platform : {"PC", "iOS", "Xbox"}) {
        harness.state().platform = platform;
        openCategories();
        EXPECT_EQ(picturesShown("categories/favourites.png"), 1);
        EXPECT_EQ(picturesShown("categories/olderversions.png"), 1);
        // Each row's icon, found by its name, is a picture that loads.
        for (const std::string& name : namesOf(platform)) {
            // Each call starts again from the top of the list, so a name is found wherever the
            // last one left it.
            ASSERT_TRUE(reveal(name)) << name;
            EXPECT_EQ(picturesShown(categoryIcon(name)), 1) << platform << " " << name;
        }
        EXPECT_EQ(missingPictures(), std::vector<std::string>{}) << platform;
        tapDone();
    }
}

// The detour through the user uploads comes first, so that Done must follow the latest way in and
// not an earlier one. Visiting favourites or older versions must not count as a way in either:
// after both, Done still leads to the featured list.
TEST_F(CategoriesTest, BackFromFavouritesAndOlderVersionsKeepsTheSelectionAndWhereDoneLeads)
{
    open(testSeeds(3));
    harness.stagehand().changeScene(kUserUploadsScene);
    ASSERT_TRUE(settle());
    harness.stagehand().changeScene(kFeaturedScene);
    ASSERT_TRUE(settle());
    openCategories();
    ASSERT_TRUE(harness.tapText("Cliffs"));
    for (const char* row : {"Favorites", "Older versions"}) {
        ASSERT_TRUE(harness.tapText(row));
        ASSERT_TRUE(settle());
        harness.tap(31, 42);
        ASSERT_TRUE(settle());
        ASSERT_EQ(currentScene(), kCategoriesScene) << row;
        EXPECT_TRUE(ticked("Cliffs")) << row;
    }
    tapDone();
    EXPECT_EQ(currentScene(), kFeaturedScene);
    EXPECT_EQ(selectedSlots(), std::vector<std::string>{"2=Cliffs"});
}

// Slots are numbered by platform, so a change of platform has to carry the selection over by name.
// From PC to iOS, 4=Deserts becomes 3=Deserts, 11=Lava becomes 8=Lava, and 3=Craters is dropped
// because iOS has no such row.
TEST_F(CategoriesTest, ASelectionMadeOnAnotherPlatformMovesToItsOwnRows)
{
    auto seeds = testSeeds(2);
    // The same iOS seed goes into the catalogue here and into the favourites below, because
    // opening it from the favourites is what switches the platform.
    seeds.push_back(testSeed(7, "iOS", "0.10"));
    open(seeds);
    addFavourite("iOS", 7, {}, "0.10");
    openCategories();
    // On PC: slot 3 is Craters, which iOS doesn't offer; Deserts is slot 4 on PC and slot 3 on iOS.
    for (const char* name : {"Craters", "Deserts", "Lava"}) {
        ASSERT_TRUE(reveal(name));
        ASSERT_TRUE(harness.tapText(name));
    }
    harness.advance(100);
    ASSERT_EQ(selectedSlots(), (std::vector<std::string>{"3=Craters", "4=Deserts", "11=Lava"}));
    // Favorites stands above the category rows, so the list has to come back up after Lava was
    // tapped.
    ASSERT_TRUE(reveal("Favorites"));
    ASSERT_TRUE(harness.tapText("Favorites"));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(harness.tapText("iOS-seed007"));
    ASSERT_TRUE(settle());
    ASSERT_EQ(harness.state().platform, "iOS");
    // Two steps lead back: from the seed page to the favourites, then from the favourites to the
    // categories.
    ASSERT_TRUE(harness.tapText("Back"));
    ASSERT_TRUE(settle());
    harness.tap(31, 42);
    ASSERT_TRUE(settle());
    ASSERT_EQ(currentScene(), kCategoriesScene);
    EXPECT_EQ(selectedSlots(), (std::vector<std::string>{"3=Deserts", "8=Lava"}));
    EXPECT_TRUE(ticked("Deserts"));
    EXPECT_FALSE(ticked("Cliffs"));
    EXPECT_FALSE(ticked("Flatlands"));
}

} // namespace

} // namespace wk

namespace wk {
namespace {

// Seeds 1 and 3 carry Lava, and the second category of seed 3 doesn't keep it out. Clear must
// empty the slots as well as bring back all four seeds, or the next visit to the categories would
// still show Lava ticked.
TEST_F(CategoriesTest, ANarrowedListSaysByWhatAndClearTakesTheFilterAway)
{
    auto seeds = testSeeds(4);
    seeds[0].categories = "Lava";
    seeds[2].categories = "Lava, Ice";
    open(seeds);
    EXPECT_FALSE(harness.hasText("Clear"));
    openCategories();
    ASSERT_TRUE(reveal("Lava"));
    ASSERT_TRUE(harness.tapText("Lava"));
    tapDone();
    EXPECT_TRUE(harness.expectOrder({"Categories: Lava", "Sort by:", seedName(3), seedName(1)}));
    EXPECT_FALSE(harness.hasText(seedName(2)));

    ASSERT_TRUE(harness.tapText("Clear"));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(harness.hasText("Categories: Lava"));
    EXPECT_FALSE(harness.hasText("Clear"));
    EXPECT_TRUE(harness.expectOrder({"Sort by:", seedName(4), seedName(3), seedName(2), seedName(1)}));
    EXPECT_TRUE(selectedSlots().empty());
}

// An empty result has two messages: one for a filter that matches nothing, one for a list without
// seeds. Three seeds are loaded here, so only the first may show.
TEST_F(CategoriesTest, AFilterThatMatchesNothingSaysSoAndNotThatTheListIsEmpty)
{
    open(testSeeds(3));
    openCategories();
    ASSERT_TRUE(reveal("Lava"));
    ASSERT_TRUE(harness.tapText("Lava"));
    ASSERT_TRUE(reveal("Snow"));
    ASSERT_TRUE(harness.tapText("Snow"));
    tapDone();
    EXPECT_TRUE(harness.hasText("No seed matches the chosen categories"));
    EXPECT_FALSE(harness.hasText("No seeds available yet"));
    // The order of the names in the label is left open; both must be there.
    EXPECT_TRUE(harness.hasText("Categories: Lava, Snow") || harness.hasText("Categories: Snow, Lava"));
}

} // namespace
} // namespace wk
