/*
 * Drives the app's favourites list through the harness and checks what it shows against favs.txt,
 * the page table in the app state and the requests sent to the service. A test gives the catalogue
 * to open(), adds favourites, opens the list from the categories and then reads the texts and
 * pictures on screen. A removal needs its calls in order: swipe a row, advance past its animation,
 * tap the delete button, press an alert button and advance again. The length of each advance
 * decides which moment of an animation the next check sees.
 */
#include "tests/browsing/BrowsingFixture.hpp"

#include "platform/core/TextFile.hpp"
#include "platform/input/InputDispatcher.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace wk {

namespace {

constexpr float kFavouriteRowHeight = 50;

// Finds rows by their seed text, which stays the same while a row's place changes. A failed ASSERT
// in swipe() or tapDelete() leaves just that helper, and the test goes on with its next line.
class FavouritesTest : public BrowsingTest {
protected:
    void openFavourites() { openFromCategories("Favorites"); }

    // The middle of the favourite row that shows the seed text.
    std::optional<float> rowMiddle(const std::string& seed)
    {
        // With the text's top at 100 the row begins at 94 and its middle is 94 + 25 = 119. A seed
        // that is not on screen gives no value, and the callers assert on that.
        auto top = textTop(seed);
        if (!top)
            return std::nullopt;
        // The seed text stands 6 points below its row's top.
        return *top - 6 + kFavouriteRowHeight / 2;
    }

    void swipe(const std::string& seed, double durationMs = 150)
    {
        auto y = rowMiddle(seed);
        ASSERT_TRUE(y) << seed;
        harness.drag({220, *y}, {120, *y}, durationMs);
    }

    void tapDelete(const std::string& seed)
    {
        auto y = rowMiddle(seed);
        ASSERT_TRUE(y) << seed;
        // The delete button is expected at x = 280, so the row must have been swiped, and its
        // slide have ended, before this call. The 50 ms afterwards give the question time to
        // appear.
        harness.tap(280, *y);
        harness.advance(50);
    }

    std::string favouritesFile()
    {
        // A file that can't be read gives the same empty string as an empty one, so a comparison
        // with "" holds for both.
        auto text = readTextFile(harness.documents() / "favs.txt");
        return text ? text.value() : std::string();
    }

    std::vector<std::string> removeRequests()
    {
        std::vector<std::string> urls;
        // The URLs keep the order of sending, so back() is the latest removal.
        for (const HttpRequest& request : harness.network().sent()) {
            if (request.url.find("removeFav=Yes") != std::string::npos)
                urls.push_back(request.url);
        }
        return urls;
    }
};

TEST_F(FavouritesTest, WithoutFavouritesTheListSaysSo)
{
    open(testSeeds(2));
    openFavourites();
    EXPECT_TRUE(harness.expectOrder({"Favorites", "No seeds available"}));
    EXPECT_TRUE(harness.state().pageTable.empty());
    ASSERT_TRUE(harness.tapText("No seeds available"));
    harness.advance(500);
    EXPECT_EQ(currentScene(), kFavouritesScene);
}

TEST_F(FavouritesTest, FavouritesOfEveryPlatformStandNewestFirstAndOpenOnTheirOwnPlatform)
{
    open({testSeed(5), testSeed(7, "iOS", "0.10"), testSeed(9, "Xbox", "TU14")});
    addFavourite("PC", 5);
    addFavourite("iOS", 7, {}, "0.10");
    addFavourite("Xbox", 9, {}, "TU14");
    openFavourites();
    EXPECT_TRUE(harness.expectOrder({"Xbox-seed009", "Header 9", "iOS-seed007", "Header 7", "PC-seed005"}));
    for (const char* icon : {"platforms/pc.png", "platforms/ios.png", "platforms/xbox.png"})
        EXPECT_EQ(picturesShown(icon), 1) << icon;
    EXPECT_TRUE(missingPictures().empty());
    EXPECT_EQ(rowPictures("iOS-seed007")->marker, "");

    auto middle = rowMiddle("iOS-seed007");
    ASSERT_TRUE(middle);
    // Down and up are sent apart, not as one tap, so the highlighted icon can be seen while the
    // finger is still on the row.
    harness.engine().input().pointerDown({160, *middle});
    harness.advance(50);
    EXPECT_EQ(picturesShown("platforms/iosHighlighted.png"), 1);
    harness.engine().input().pointerUp({160, *middle});
    ASSERT_TRUE(settle());
    EXPECT_TRUE(harness.hasText("seed iOS 7"));
    EXPECT_EQ(harness.state().platform, "iOS");
    // which counts from 1 in the page table: the iOS row is the second of three.
    EXPECT_EQ(harness.state().which, 2);
    EXPECT_EQ(harness.state().pageTable,
              (std::vector<PageEntry>{FavouriteRef{"Xbox", 9}, FavouriteRef{"iOS", 7}, FavouriteRef{"PC", 5}}));
}

TEST_F(FavouritesTest, TitlesFrom47BytesAreCutTo45AndThreeDots)
{
    open(testSeeds(2));
    // 46 bytes are still shown whole. The 47-byte title ends in "cc", and the text expected for it
    // is its 45 b's and three dots, 48 bytes in all.
    std::string title46(46, 'a');
    std::string title47 = std::string(45, 'b') + "cc";
    addFavourite("PC", 1, title46);
    addFavourite("PC", 2, title47);
    openFavourites();
    EXPECT_TRUE(harness.hasText(title46));
    EXPECT_TRUE(harness.hasText(std::string(45, 'b') + "..."));
    EXPECT_FALSE(harness.hasText(title47));
}

TEST_F(FavouritesTest, RemovingTheSecondOfThreeLeavesRowsThatOpenWhatTheyShow)
{
    open(testSeeds(3));
    for (int id : {1, 2, 3})
        addFavourite("PC", id);
    openFavourites();
    ASSERT_TRUE(harness.expectOrder({"PC-seed003", "PC-seed002", "PC-seed001"}));
    swipe("PC-seed002");
    harness.advance(300);
    tapDelete("PC-seed002");
    EXPECT_TRUE(harness.hasText("Are you sure you want to remove this seed from your favorites?"));
    ASSERT_TRUE(harness.alertPress("Yes"));
    // The request goes out at once and nobody waits for it.
    EXPECT_EQ(removeRequests().size(), 1u);
    // In the request, which is the favourite's id, not its place in the list as in the app state.
    EXPECT_NE(removeRequests()[0].find("which=2&platform=PC"), std::string::npos);
    // The underscore ends the id, so I:2_ does not match an id such as 20. This stands before the
    // advance below, so the line has to leave the file without waiting for the row's slide.
    EXPECT_EQ(favouritesFile().find("I:2_"), std::string::npos);
    harness.advance(600);
    EXPECT_FALSE(harness.hasText("PC-seed002"));
    EXPECT_TRUE(harness.expectOrder({"PC-seed003", "PC-seed001"}));
    EXPECT_EQ(harness.state().pageTable, (std::vector<PageEntry>{FavouriteRef{"PC", 3}, FavouriteRef{"PC", 1}}));

    // Seed 1 was the third row and is now the second. Opening it must give seed 1's page and which
    // = 2, so both the row and the page table have to have moved up.
    ASSERT_TRUE(harness.tapText("PC-seed001"));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(harness.hasText("seed PC 1"));
    EXPECT_EQ(harness.state().which, 2);
}

// A line of favs.txt that the app did not write as it writes them now, and how removing it is asked for.
struct OddLine {
    const char* name;
    std::string line;
    std::string seed;
    std::string header;
    std::string request; // the removeFav query from "which" to "udid"
    bool opens;
};

TEST_F(FavouritesTest, AnOddLineIsListedAndRemovedAsTheFileHoldsIt)
{
    // The id goes back to the service as the text in the file: 0057 keeps its zeros, and 7&x=1
    // becomes 7%26x%3D1, so that its & and = stay inside the value of which.
    const OddLine lines[] = {
        {"unknown platform", "P:Android_V:2.0_I:44_H:Droid cave_S:dseed_", "dseed", "Droid cave",
         "which=44&platform=Android&udid=", false},
        {"id with a leading zero", "P:PC_V:1.8_I:0057_H:Zero cave_S:zseed_", "zseed", "Zero cave",
         "which=0057&platform=PC&udid=", true},
        {"id that is no number", "P:Xbox_V:TU14_I:7&x=1_H:Odd cave_S:oseed_", "oseed", "Odd cave",
         "which=7%26x%3D1&platform=Xbox&udid=", true},
    };
    open(testSeeds(1));
    for (const OddLine& odd : lines) {
        SCOPED_TRACE(odd.name);
        ASSERT_TRUE(replaceTextFile(harness.documents() / "favs.txt", odd.line + "\n"));
        openFavourites();
        ASSERT_TRUE(harness.expectOrder({"Favorites", odd.seed, odd.header}));
        EXPECT_EQ(picturesShown("platforms/unknown.png"), odd.opens ? 0 : 1);
        EXPECT_EQ(picturesShown("ui/rowArrow.png"), odd.opens ? 1 : 0) << "a row that can't be opened has no arrow";
        if (!odd.opens) {
            // Greyed, and a tap opens nothing.
            ASSERT_TRUE(harness.tapText(odd.seed));
            ASSERT_TRUE(settle());
            EXPECT_EQ(currentScene(), kFavouritesScene);
        }

        // Requests of the earlier cases are still in the log, so this case is judged by an
        // increase of one.
        std::size_t asked = removeRequests().size();
        swipe(odd.seed);
        harness.advance(300);
        tapDelete(odd.seed);
        ASSERT_TRUE(harness.alertPress("Yes"));
        harness.advance(600);
        EXPECT_TRUE(harness.expectOrder({"Favorites", "No seeds available"}));
        EXPECT_EQ(favouritesFile(), "");
        ASSERT_EQ(removeRequests().size(), asked + 1);
        EXPECT_NE(removeRequests().back().find("removeFav=Yes&" + odd.request), std::string::npos)
            << removeRequests().back();

        // Back through the categories to the list, where the next case starts.
        for (int step = 0; step < 2; ++step) {
            harness.tap(31, 42);
            ASSERT_TRUE(settle());
        }
    }
}

TEST_F(FavouritesTest, CancelKeepsTheFavourite)
{
    open(testSeeds(1));
    addFavourite("PC", 1);
    openFavourites();
    swipe("PC-seed001");
    harness.advance(300);
    tapDelete("PC-seed001");
    ASSERT_TRUE(harness.alertPress("Cancel"));
    harness.advance(600);
    EXPECT_TRUE(harness.hasText("PC-seed001"));
    EXPECT_NE(favouritesFile().find("I:1_"), std::string::npos);
    EXPECT_TRUE(removeRequests().empty());
}

TEST_F(FavouritesTest, RemovingTheOnlyFavouriteLeavesTheEmptyRow)
{
    open(testSeeds(1));
    addFavourite("PC", 1);
    // Without a service the favourite still goes.
    harness.network().fail("removeFav");
    openFavourites();
    swipe("PC-seed001");
    harness.advance(300);
    tapDelete("PC-seed001");
    ASSERT_TRUE(harness.alertPress("Yes"));
    harness.advance(600);
    EXPECT_TRUE(harness.expectOrder({"Favorites", "No seeds available"}));
    EXPECT_TRUE(harness.state().pageTable.empty());
    EXPECT_EQ(favouritesFile(), "");
}

TEST_F(FavouritesTest, ASecondRemovalDuringTheFirstSlideRemovesItsOwnRow)
{
    open(testSeeds(4));
    for (int id : {1, 2, 3, 4})
        addFavourite("PC", id);
    openFavourites();
    swipe("PC-seed003");
    harness.advance(300);
    // 300 ms later the first swipe's 200 ms are over, so this one counts too and two rows show
    // their delete buttons at once.
    swipe("PC-seed002");
    harness.advance(300);
    tapDelete("PC-seed003");
    ASSERT_TRUE(harness.alertPress("Yes"));
    harness.advance(200);
    // The first row is still sliding away; the second delete button is where it was.
    tapDelete("PC-seed002");
    ASSERT_TRUE(harness.alertPress("Yes"));
    harness.advance(1000);
    EXPECT_TRUE(harness.expectOrder({"PC-seed004", "PC-seed001"}));
    EXPECT_FALSE(harness.hasText("PC-seed003"));
    EXPECT_FALSE(harness.hasText("PC-seed002"));
    auto file = favouritesFile();
    EXPECT_NE(file.find("I:4_"), std::string::npos);
    EXPECT_NE(file.find("I:1_"), std::string::npos);
    EXPECT_EQ(removeRequests().size(), 2u);
}

TEST_F(FavouritesTest, ASwipeShowsThenHidesTheDeleteButtonAndOneDuringTheAnimationDoesNothing)
{
    open(testSeeds(2));
    addFavourite("PC", 1);
    addFavourite("PC", 2);
    openFavourites();
    EXPECT_EQ(picturesShown("buttons/delete.png"), 0);
    swipe("PC-seed001");
    harness.advance(300);
    EXPECT_EQ(picturesShown("buttons/delete.png"), 1);
    // A row with its delete button shown still opens on a tap elsewhere; here: swipe it away again.
    swipe("PC-seed001");
    harness.advance(300);
    EXPECT_EQ(picturesShown("buttons/delete.png"), 0);

    // The second swipe lands while the first one's 200 ms are running.
    swipe("PC-seed002", 60);
    // Short drags keep the second swipe in time: from the start of the first drag to the end of
    // the second it takes 60 + 50 + 60 = 170 ms. With the default of 150 ms it would be 350.
    harness.advance(50);
    swipe("PC-seed001", 60);
    harness.advance(400);
    EXPECT_EQ(picturesShown("buttons/delete.png"), 1);
    // One button is on show; the question that follows a tap on this row tells that the button is
    // seed002's and not seed001's.
    auto y = rowMiddle("PC-seed002");
    ASSERT_TRUE(y);
    harness.tap(280, *y);
    harness.advance(50);
    EXPECT_TRUE(harness.hasText("Are you sure you want to remove this seed from your favorites?"));
}

TEST_F(FavouritesTest, TheListComesBackWhereItWasAfterASeedAndAfterTheCategories)
{
    open(testSeeds(1));
    // Newest first, seed 8 is row 30 - 8 + 1 = 23. The 22 rows above it take 1100 points, so the
    // list has to be scrolled to reach it.
    for (int id = 1; id <= 30; ++id)
        addFavourite("PC", id);
    openFavourites();
    ASSERT_TRUE(scrollTo("PC-seed008"));
    auto before = textTop("PC-seed008");
    ASSERT_TRUE(harness.tapText("PC-seed008"));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(harness.tapText("Back"));
    ASSERT_TRUE(settle());
    ASSERT_EQ(currentScene(), kFavouritesScene);
    EXPECT_EQ(textTop("PC-seed008"), before);

    harness.tap(31, 42);
    ASSERT_TRUE(settle());
    harness.tap(31, 42);
    ASSERT_TRUE(settle());
    ASSERT_EQ(currentScene(), kFeaturedScene);
    openFavourites();
    EXPECT_EQ(textTop("PC-seed008"), before);
}

} // namespace

} // namespace wk
