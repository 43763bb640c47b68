/*
 * Checks the list of seeds whose version is not among the platform's current ones, shown newest
 * first and page by page. A test gives seeds to open(), opens the list from the categories and
 * compares the rows with pageTable, startp, popp and which in the app state. The first page holds
 * up to 50 rows and "Load more" adds up to 25; a later visit starts from the first page again.
 */
#include "tests/browsing/BrowsingFixture.hpp"

#include "platform/driver/ScreenReader.hpp"
#include "seedservice/store/Store.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace wk {

namespace {

class OlderVersionsTest : public BrowsingTest {
protected:
    // PC's current versions become 1.8, 1.9 and 1.8.1; 1.7.3 joins the older ones.
    void addVersions()
    {
        ASSERT_TRUE(harness.store().addVersion({"PC", "1.8.1", seedservice::Latest::Yes}));
        ASSERT_TRUE(harness.store().addVersion({"PC", "1.7.3", seedservice::Latest::No}));
    }

    std::vector<seedservice::SeedRecord> olderSeeds(int count)
    {
        std::vector<seedservice::SeedRecord> seeds;
        // Ids rise in the order of adding, and the list shows them the other way round:
        // seedName(count) at the top and seedName(1) last.
        for (int id = 1; id <= count; ++id)
            seeds.push_back(testSeed(id, "PC", "1.7"));
        return seeds;
    }

    void openOlderVersions() { openFromCategories("Older versions"); }

    std::optional<VisibleText> shown(const std::string& text)
    {
        return findVisibleText(visibleTexts(harness.engine()), text);
    }

    int downloadsOfTheDatabase()
    {
        // Counts from the start of the test, so the download of one visit shows as the difference
        // between two calls.
        const auto& sent = harness.network().sent();
        return static_cast<int>(std::count_if(sent.begin(), sent.end(), [](const HttpRequest& request) {
            return request.url.find("db.sqlite") != std::string::npos;
        }));
    }
};

TEST_F(OlderVersionsTest, ListsTheSeedsOfOlderVersionsNewestFirstWithTheirVersionAtTheLeft)
{
    addVersions();
    // Seeds 2 and 3 have current versions and must be left out. Seed 4 stands above seed 1
    // although 1.6 is the lower version: the id decides the order, not the version.
    open({testSeed(1, "PC", "1.7.3"), testSeed(2, "PC", "1.8"), testSeed(3, "PC", "1.8.1"), testSeed(4, "PC", "1.6")});
    // The featured list's own refresh has ended by now.
    harness.advance(2000);
    int downloads = downloadsOfTheDatabase();
    openOlderVersions();
    EXPECT_EQ(downloadsOfTheDatabase(), downloads + 1);
    EXPECT_TRUE(harness.expectOrder({"Older versions", seedName(4), seedName(1)}));
    EXPECT_FALSE(harness.hasText(seedName(2)));
    EXPECT_FALSE(harness.hasText(seedName(3)));
    EXPECT_FALSE(harness.hasText("Load more"));

    auto version = shown("1.7.3");
    auto seed = shown(seedName(1));
    ASSERT_TRUE(version && seed);
    EXPECT_LT(version->box.x + version->box.width, seed->box.x);
    EXPECT_LT(std::abs((version->box.y + version->box.height / 2) - (seed->box.y + 20)), 12.0f);
    EXPECT_EQ(rowPictures(seedName(1))->marker, "");
    EXPECT_EQ(rowPictures(seedName(1))->emptyStars, 0);
    EXPECT_TRUE(harness.hasText("Header 1"));
}

TEST_F(OlderVersionsTest, PagesOf50Then25UntilEveryMatchingSeedIsShown)
{
    open(olderSeeds(120));
    openOlderVersions();
    // The table has all 120 entries at once, while 50 rows are on show.
    EXPECT_EQ(harness.state().pageTable.size(), 120u);
    // Seeds 120 to 71 fill the first 50 rows, two loads of 25 end at 46 and 21, and the third load
    // brings the last 20.
    for (int last : {71, 46, 21}) {
        scrollToEnd();
        EXPECT_EQ(lastSeedShown(), seedName(last));
        ASSERT_TRUE(harness.tapText("Load more"));
        harness.advance(100);
    }
    scrollToEnd();
    EXPECT_EQ(lastSeedShown(), seedName(1));
    EXPECT_FALSE(harness.hasText("Load more"));
    // startp is the 50 + 25 + 25 rows before the last page; popp stays 25 although that page has
    // 20 rows.
    EXPECT_EQ(harness.state().startp, 100);
    EXPECT_EQ(harness.state().popp, 25);
}

TEST_F(OlderVersionsTest, ComingBackFromASeedShowsTheSameRowsFromTheTopWhateverTheCategories)
{
    open(olderSeeds(30));
    openCategories();
    ASSERT_TRUE(harness.tapText("Cliffs"));
    ASSERT_TRUE(harness.tapText("Older versions"));
    ASSERT_TRUE(settle());
    scrollToEnd();
    ASSERT_TRUE(harness.tapText(seedName(1)));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(harness.hasText("seed 1"));
    // Seed 1 is the last of 30 rows. popp is the 30 rows there are, not the 50 of a full first
    // page.
    EXPECT_EQ(harness.state().which, 30);
    EXPECT_EQ(harness.state().popp, 30);

    ASSERT_TRUE(harness.tapText("Back"));
    ASSERT_TRUE(settle());
    ASSERT_EQ(currentScene(), kOlderVersionsScene);
    EXPECT_TRUE(harness.expectOrder({"Older versions", seedName(30), seedName(29)}));
    scrollToEnd();
    EXPECT_EQ(lastSeedShown(), seedName(1));
    EXPECT_FALSE(harness.hasText("Load more"));
}

TEST_F(OlderVersionsTest, AfterLoadMoreALaterVisitStartsAtTheFirstPageAgain)
{
    open(olderSeeds(120));
    openOlderVersions();
    scrollToEnd();
    ASSERT_TRUE(harness.tapText("Load more"));
    harness.advance(100);
    harness.tap(31, 42);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(harness.tapText("Older versions"));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(harness.expectOrder({"Older versions", seedName(120)}));
    ASSERT_TRUE(harness.tapText(seedName(120)));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(harness.hasText("seed 120"));
    EXPECT_EQ(harness.state().which, 1);
    EXPECT_EQ(harness.state().popp, 50);
}

TEST_F(OlderVersionsTest, WithoutOlderSeedsTheListSaysSo)
{
    open(testSeeds(5));
    openOlderVersions();
    EXPECT_TRUE(harness.expectOrder({"Older versions", "No seeds available yet"}));
    EXPECT_TRUE(harness.state().pageTable.empty());
}

TEST_F(OlderVersionsTest, APlatformWithoutCurrentVersionsListsEverySeed)
{
    open({testSeed(1, "PC", "1.7"), testSeed(2, "PC", "1.8")});
    // Without an entry for PC no version counts as current, so the seed of 1.8 is listed too.
    harness.state().versions.erase("PC");
    openOlderVersions();
    EXPECT_TRUE(harness.expectOrder({seedName(2), seedName(1)}));
}

} // namespace

} // namespace wk
