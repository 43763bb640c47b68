/*
 * Drives the featured list as a user would, with taps, drags and the wheel, and checks its rows,
 * paging, sorting, markers, refresh and rating prompt. Each test opens the list over its own
 * seeds, then reads the screen and the app state. Seed ids run upward while the default list runs
 * downward, so with n seeds row r shows seed n - r + 1. A tap that changes the scene is followed
 * by settle, because the new screen cannot be read while the change runs.
 */
#include "tests/featured/FeaturedFixture.hpp"

#include "data/LocalFiles.hpp"
#include "data/SeedDatabase.hpp"
#include "scenes/stagehand.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <filesystem>
#include <fstream>

namespace wk {

namespace {

// The temporary stream closes at the end of the statement, so the text is written before the next
// line of a test runs. Existing content is replaced.
void writeFile(const std::filesystem::path& file, const std::string& text) { std::ofstream(file) << text; }

TEST_F(FeaturedTest, LoadMoreAddsPagesUntilEveryRowIsShown)
{
    open(testSeeds(120));
    // Newest first: after each "Load more" the list ends 50, 75, 100 and then 120 rows down.
    const struct {
        int loads;
        std::int64_t lastId;
        bool footer;
    } steps[] = {{0, 71, true}, {1, 46, true}, {2, 21, true}, {3, 1, false}};
    // Each step checks the list first and taps afterwards, so its checks see the taps of the steps
    // before it. With 50 rows the last one is seed 120 - 50 + 1 = 71; the third tap adds the
    // remaining 20 rows, and the footer goes.
    for (const auto& step : steps) {
        SCOPED_TRACE("after " + std::to_string(step.loads) + " taps on Load more");
        scrollToEnd();
        EXPECT_EQ(lastSeedShown(), seedName(step.lastId));
        EXPECT_EQ(harness.hasText("Load more"), step.footer);
        if (step.footer) {
            ASSERT_TRUE(harness.tapText("Load more"));
        }
        harness.advance(200);
        EXPECT_EQ(currentScene(), kFeaturedScene);
    }
}

TEST_F(FeaturedTest, ComingBackFromTheEightiethOfAHundredRowsRebuildsThemScrolledBack)
{
    open(testSeeds(120));
    // Two loads bring the list from 50 to 100 rows, which leaves 20 of the 120 seeds unloaded.
    for (int load = 0; load < 2; ++load) {
        scrollToEnd();
        ASSERT_TRUE(harness.tapText("Load more"));
        harness.advance(200);
    }
    // The 80th row, newest first, is seed 41.
    ASSERT_TRUE(scrollTo(seedName(41)));
    float before = *textTop(seedName(41));
    ASSERT_TRUE(harness.tapText(seedName(41)));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(harness.hasText("seed 41"));
    // which is the row's place counted from 1, and popp holds the 100 rows that were loaded, for
    // the way back.
    EXPECT_EQ(harness.state().which, 80);
    EXPECT_EQ(harness.state().popp, 100);

    ASSERT_TRUE(harness.tapText("Back"));
    ASSERT_TRUE(settle());
    ASSERT_EQ(currentScene(), kFeaturedScene);
    // An exact match is wanted: the row returns to the same height. A row that is not on show
    // gives nullopt, which also fails here.
    EXPECT_EQ(textTop(seedName(41)), before);
    scrollToEnd();
    // Row 100 is seed 21, so the rebuilt list has its loaded pages again, not just the first 50
    // rows.
    EXPECT_EQ(lastSeedShown(), seedName(21));
    EXPECT_TRUE(harness.hasText("Load more"));
}

TEST_F(FeaturedTest, ComingBackFromTheTenthOfThirtyRowsReadsTheDefaultPage)
{
    open(testSeeds(30));
    // The tenth of 30 rows is seed 30 - 10 + 1 = 21.
    ASSERT_TRUE(scrollTo(seedName(21)));
    float before = *textTop(seedName(21));
    ASSERT_TRUE(harness.tapText(seedName(21)));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(harness.hasText("seed 21"));
    // All 30 rows fit the first page, so no larger row count is kept for the return.
    EXPECT_EQ(harness.state().popp, 0);

    ASSERT_TRUE(harness.tapText("Back"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(textTop(seedName(21)), before);
    scrollToEnd();
    EXPECT_EQ(lastSeedShown(), seedName(1));
    EXPECT_FALSE(harness.hasText("Load more"));
    EXPECT_FALSE(harness.hasText("No seeds available yet"));
}

TEST_F(FeaturedTest, RatingsSortsByRoundedAverageThenVotes)
{
    auto seeds = testSeeds(4);
    // Averages 4.67 (counted 4.5), 4.2 (4.0), 4.5 with more votes, and no votes at all.
    seeds[0].stars = 14, seeds[0].votes = 3;
    seeds[1].stars = 420, seeds[1].votes = 100;
    seeds[2].stars = 45, seeds[2].votes = 10;
    open(seeds);
    EXPECT_TRUE(harness.expectOrder({seedName(4), seedName(3), seedName(2), seedName(1)}));

    ASSERT_TRUE(harness.tapText("Ratings"));
    ASSERT_TRUE(settle());
    // Seeds 1 and 3 both count as 4.5, and 10 votes put seed 3 before seed 1 with its 3. Seed 2
    // follows with 4.0, and seed 4 without votes comes last.
    EXPECT_TRUE(harness.expectOrder({seedName(3), seedName(1), seedName(2), seedName(4)}));
    EXPECT_EQ(harness.state().cat["PC"], "rating");

    // The current entry does not react; the others do.
    ASSERT_TRUE(harness.tapText("Ratings"));
    harness.advance(100);
    EXPECT_FALSE(harness.stagehand().isChangingScene());
    ASSERT_TRUE(harness.tapText("Favorited"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(harness.state().order, "favourited DESC");
}

TEST_F(FeaturedTest, StarsShowTheRoundedAverageOverFiveGreyStars)
{
    auto seeds = testSeeds(3);
    seeds[0].stars = 7, seeds[0].votes = 2;
    seeds[1].stars = 7, seeds[1].votes = 3;
    seeds[2].stars = 0, seeds[2].votes = 0;
    open(seeds);
    const struct {
        std::int64_t id;
        int full;
        int half;
    } cases[] = {{1, 3, 1}, {2, 2, 1}, {3, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(seedName(c.id));
        auto pictures = rowPictures(seedName(c.id));
        ASSERT_TRUE(pictures);
        // The grey stars lie under the coloured ones, so their number stays five whatever the
        // average.
        EXPECT_EQ(pictures->emptyStars, 5);
        EXPECT_EQ(pictures->fullStars, c.full);
        EXPECT_EQ(pictures->halfStars, c.half);
    }
}

TEST_F(FeaturedTest, LongHeadersAreShortenedAtACharacterBoundary)
{
    const std::string forty(40, 'a');
    const std::string fortyOne(41, 'b');
    // "é" takes bytes 39 and 40, so the cut moves back before it.
    const std::string wide = std::string(38, 'c') + "\xC3\xA9" + "dd";
    // The limit is 40 bytes: 40 stay whole, while 41 are cut to 39 plus two dots. The third header
    // has 38 + 2 + 2 = 42 bytes, and a cut at 39 would split the two-byte character, so 38 are
    // kept.
    auto seeds = testSeeds(3);
    seeds[0].header = forty;
    seeds[1].header = fortyOne;
    seeds[2].header = wide;
    open(seeds);
    EXPECT_TRUE(harness.hasText(forty));
    EXPECT_TRUE(harness.hasText(std::string(39, 'b') + ".."));
    EXPECT_FALSE(harness.hasText(fortyOne));
    EXPECT_TRUE(harness.hasText(std::string(38, 'c') + ".."));
}

TEST_F(FeaturedTest, SeenMarkerMatchesWholeIdsOnly)
{
    // Written before open, since the rows pick their markers when the list is built. The id stands
    // between dots: a plain search for "12" would hit inside ".112.", one for ".12." does not.
    writeFile(harness.documents() / "PC.txt", ".112.\n");
    open({testSeed(12), testSeed(112)});
    auto seen = rowPictures(seedName(112));
    auto unseen = rowPictures(seedName(12));
    ASSERT_TRUE(seen && unseen);
    EXPECT_EQ(seen->marker, "markers/seen.png");
    EXPECT_FLOAT_EQ(seen->markerAlpha, 0.4f);
    EXPECT_EQ(unseen->marker, "markers/unseen.png");
    EXPECT_FLOAT_EQ(unseen->markerAlpha, 1.0f);
}

TEST_F(FeaturedTest, NoSeedForTheCurrentVersionsShowsTheEmptyText)
{
    // One seed has the wrong version for PC and the other belongs to another platform, so the
    // catalogue is not empty but the list is.
    open({testSeed(1, "PC", "1.7"), testSeed(2, "iOS", "0.10")});
    EXPECT_TRUE(harness.hasText("No seeds available yet"));
    EXPECT_FALSE(harness.hasText("Load more"));
    EXPECT_FALSE(harness.hasText(seedName(1)));
    EXPECT_TRUE(harness.state().pageTable.empty());
    // The note is no row to open.
    ASSERT_TRUE(harness.tapText("No seeds available yet"));
    harness.advance(200);
    EXPECT_EQ(currentScene(), kFeaturedScene);
}

TEST_F(FeaturedTest, AnUnreadableDatabaseShowsTheEmptyText)
{
    open(testSeeds(3));
    // The list was built from a good database; the next build reads the broken one. The download
    // is dropped so that a refresh cannot put a good copy back in its place.
    writeFile(harness.documents() / kSeedDatabaseFile, "not a database");
    harness.network().drop("db.sqlite");
    ASSERT_TRUE(harness.tapText("Ratings"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(currentScene(), kFeaturedScene);
    EXPECT_TRUE(harness.hasText("No seeds available yet"));
}

TEST_F(FeaturedTest, TheTenthBuildAsksForARating)
{
    const std::string prompt = "If you find this app helpful";
    open(testSeeds(3));
    EXPECT_FALSE(harness.hasText(prompt));
    // open made the first build, and each tap makes one more. The check before the tap covers the
    // builds so far, 1 to 9. The taps alternate between the two entries because the current one
    // does not react and would build nothing.
    for (int build = 2; build <= 10; ++build) {
        SCOPED_TRACE("build " + std::to_string(build));
        EXPECT_FALSE(harness.hasText(prompt));
        ASSERT_TRUE(harness.tapText(build % 2 == 0 ? "Ratings" : "New"));
        ASSERT_TRUE(settle());
    }
    EXPECT_TRUE(harness.hasText(prompt));
    ASSERT_TRUE(harness.alertPress("Nope"));
    harness.advance(100);
    std::ifstream file(harness.documents() / kHasRatedFile);
    // The extra parentheses around the first iterator keep the line from being read as a function
    // declaration.
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "60 false 1");
}

TEST_F(FeaturedTest, OneDatabaseDownloadRunsAtATime)
{
    // The delay must be set before open, because building the list already starts a download.
    harness.network().delay(5000, "db.sqlite");
    open(testSeeds(3));
    // Counts the requests sent since the harness began, so the checks compare with an earlier
    // count rather than a fixed number.
    auto downloads = [this] {
        int count = 0;
        for (const HttpRequest& request : harness.network().sent())
            count += request.url.find("db.sqlite") != std::string::npos ? 1 : 0;
        return count;
    };
    // The list's entry has started its refresh.
    EXPECT_TRUE(harness.state().isDownloading);
    int started = downloads();
    ASSERT_TRUE(harness.tapText("Ratings"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(downloads(), started);

    // Once it has ended, even on a screen built after it began, the next entry refreshes again.
    ASSERT_TRUE(harness.engine().runUntil([this] { return !harness.state().isDownloading; }, 6000));
    ASSERT_TRUE(harness.tapText("New"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(downloads(), started + 1);
    EXPECT_TRUE(harness.hasText(seedName(3)));
}

} // namespace

} // namespace wk

namespace wk {
namespace {

TEST_F(FeaturedTest, TheWheelFlingsTheListUnderThePointerAndStopsAtItsEnds)
{
    open(testSeeds(40));
    // Seed 35 is the sixth of the 40 rows, on screen from the start and still on screen after
    // moving up by about 200.
    auto top = textTop(seedName(35));
    ASSERT_TRUE(top);
    // Over the tab bar the wheel scrolls nothing.
    harness.wheel({160, 460}, 200);
    harness.advance(2000);
    EXPECT_EQ(textTop(seedName(35)), top);

    harness.wheel({160, 250}, 200);
    harness.advance(2000);
    auto moved = textTop(seedName(35));
    ASSERT_TRUE(moved);
    // A wheel of 200 should move the list by about as much; the margin of 50 either way allows for
    // how the fling comes to rest.
    EXPECT_LT(*moved, *top - 150);
    EXPECT_GT(*moved, *top - 250);

    // Notches in a row add up; far past the top the list bounces back to rest at it.
    for (int notch = 0; notch < 10; ++notch)
        harness.wheel({160, 250}, -400);
    harness.advance(3000);
    EXPECT_EQ(textTop(seedName(35)), top);
}

} // namespace
} // namespace wk
