/*
 * Opens seed pages from the different lists and checks the text and pictures on show, the files
 * left in the documents folder and the requests that reached the service. Most tests launch with a
 * small catalogue, bend the network or the service's files, open a page and let it settle. Those
 * about loading stop the clock part way, because the waiting text and the moving page are gone
 * once everything has settled. Request counts run on through a whole test, so later checks compare
 * with an earlier count or expect the running total.
 */
#include "tests/seed/SeedFixture.hpp"

#include "data/FavouritesFile.hpp"
#include "platform/display/Image.hpp"
#include "platform/native/System.hpp"
#include "scenes/stagehand.hpp"
#include "screens/seed/SeedToolbar.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"
#include "tests/pictures/HostilePictures.hpp"

#include <filesystem>
#include <fstream>
#include <memory>

namespace wk {
namespace {

TEST_F(SeedPageTest, OpeningFromTheListShowsTheSeedAfterItsScreenshotsArrive)
{
    launchWith({pageSeed(1, 3), pageSeed(2)});
    // Holds back the screenshots for 500 ms, so the checks after one frame and another 400 ms
    // still find the page waiting.
    harness.network().delay(500, "seeds/");
    tapRow("seed001");
    harness.advance(Engine::kFrameMs);
    // All three requested together, before any of them has answered.
    EXPECT_EQ(requestsWith("seeds/PC/1.8/shot1-"), 3);
    harness.advance(400);
    EXPECT_TRUE(harness.hasText("Fetching images.."));
    EXPECT_FALSE(harness.hasText("Walk north from spawn 1."));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(harness.hasText("Fetching images.."));
    EXPECT_TRUE(harness.expectOrder({"seed001", "tester", "1/3", "v1.8", "Walk north from spawn 1.", "Seed:"}));
    // A kept screenshot is named after platform, seed file name and picture number, which keeps
    // equal file names of two platforms apart.
    EXPECT_EQ(documentScreenshots(), (std::vector<std::string>{"PC-shot1-1.jpg", "PC-shot1-2.jpg", "PC-shot1-3.jpg"}));
    EXPECT_EQ(picturesNamed("PC-shot1-").size(), 3u);
    AppState& state = harness.state();
    EXPECT_EQ(state.prevScene, kFeaturedScene);
    EXPECT_EQ(state.scene, kSeedScene);
    EXPECT_EQ(state.images, 3);
    EXPECT_EQ(state.imgKind, "");

    // Back to the list, and again: every file is on disk now, so the body is there while the page moves in.
    harness.tap(30, 42);
    ASSERT_TRUE(settle());
    EXPECT_EQ(currentScene(), kFeaturedScene);
    // The first visit already made three requests, so the second is judged by the count not
    // rising.
    int before = requestsWith("seeds/");
    tapRow("seed001");
    // 250 ms is still inside the scene change, so the body must have been built without waiting
    // for the page to come to rest.
    harness.advance(250);
    EXPECT_TRUE(harness.stagehand().isChangingScene());
    EXPECT_TRUE(harness.hasText("Walk north from spawn 1."));
    ASSERT_TRUE(settle());
    EXPECT_EQ(requestsWith("seeds/"), before);
}

TEST_F(SeedPageTest, TheSeenListGainsEachSeedOnceAndTwelveIsNotOneHundredAndTwelve)
{
    launchWith({pageSeed(12, 0), pageSeed(112, 0)});
    // 112 goes first on purpose: a search for a bare 12 would find it inside 112 and leave 12 out.
    // With a dot on both sides, \".12.\" does not occur in \".112.\". The second visit to 12 must
    // add no line.
    for (std::int64_t id : {112, 12, 12}) {
        openFrom(kFeaturedScene, {id}, 1);
        ASSERT_TRUE(settle());
    }
    EXPECT_EQ(documentText("PC.txt"), ".112.\n.12.\n");

    // The platform picks the file the seen id goes to, and an upload's id gets a \"u\" so that it
    // cannot be taken for the catalogue seed of the same number.
    harness.state().platform = "iOS";
    openFrom(kUserUploadsScene, {upload(7, 0)}, 1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(documentText("iOS.txt"), ".u7.\n");
    EXPECT_EQ(harness.state().imgKind, "U-");
    // An upload is not a favourite to have: no heart, no add button.
    EXPECT_TRUE(picturesNamed("buttons/addFavourite").empty());
    EXPECT_TRUE(picturesNamed("buttons/heart").empty());
}

TEST_F(SeedPageTest, AFavouriteOfAnotherPlatformSwitchesTheWholePageToIt)
{
    // Both platforms have a seed 5, so the id alone cannot decide. The differing versions show in
    // the request path and the label which of the two was opened.
    launchWith({pageSeed(5, 1, "PC"), pageSeed(5, 1, "iOS", "0.10")});
    auto iosSeed = pageSeed(5, 1, "iOS", "0.10");
    ASSERT_EQ(harness.state().platform, "PC");
    openFrom(kFavouritesScene, {FavouriteRef{"iOS", 5}}, 1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(harness.state().platform, "iOS");
    EXPECT_EQ(documentText("iOS.txt"), ".5.\n");
    EXPECT_EQ(documentText("PC.txt"), "");
    EXPECT_EQ(requestsWith("seeds/iOS/0.10/shot5-1.jpg"), 1);
    EXPECT_EQ(documentScreenshots(), std::vector<std::string>{"iOS-shot5-1.jpg"});
    EXPECT_TRUE(harness.hasText("v0.10"));
}

TEST_F(SeedPageTest, WithoutPicturesTheBodyIsThereAtOnceAndNothingIsFetched)
{
    launchWith({pageSeed(1, 3), pageSeed(2, 0)});
    struct Case {
        const char* name;
        bool picturesOff;
        SceneName list;
        PageEntry entry;
    };
    // Seed 1 does have three screenshots, so in the first case only the switched-off pictures can
    // explain that nothing is fetched. The other two have none to fetch, one as a catalogue seed
    // and one as an upload.
    const Case cases[] = {
        {"pictures off", true, kFeaturedScene, std::int64_t{1}},
        {"no screenshots", false, kFeaturedScene, std::int64_t{2}},
        {"upload without screenshots", false, kUserUploadsScene, upload(3, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness.state().stat = c.picturesOff;
        int before = requestsWith("seeds/");
        openFrom(c.list, {c.entry}, 1);
        harness.advance(250);
        // Proves that the text was looked for while the page was still moving in; after settling,
        // a late body would pass too.
        EXPECT_TRUE(harness.stagehand().isChangingScene());
        EXPECT_FALSE(harness.hasText("Fetching images.."));
        EXPECT_TRUE(harness.hasText("Seed:"));
        ASSERT_TRUE(settle());
        EXPECT_EQ(requestsWith("seeds/"), before);
        EXPECT_TRUE(picturesNamed("PC-").empty());
        EXPECT_TRUE(picturesNamed("backgrounds/fallbackScreenshot").empty());
    }
    EXPECT_EQ(harness.state().images, 0);
}

TEST_F(SeedPageTest, AScreenshotThatFailsStillArrivesAndShowsTheFallback)
{
    auto seed = pageSeed(1, 2);
    launchWith({seed});
    // Done after the launch, when the service's files are in place: the first screenshot can still
    // be served and the second cannot.
    std::filesystem::remove(harness.serviceData() / "seeds/PC/1.8/shot1-2.jpg");
    tapRow("seed001");
    ASSERT_TRUE(settle());
    EXPECT_TRUE(harness.hasText("Walk north from spawn 1."));
    EXPECT_EQ(documentScreenshots(), std::vector<std::string>{"PC-shot1-1.jpg"});
    EXPECT_EQ(picturesNamed("backgrounds/fallbackScreenshot").size(), 1u);
    // The counter goes by the seed's two pictures, not by the one that could be loaded.
    EXPECT_TRUE(harness.hasText("1/2"));
}

TEST_F(SeedPageTest, AScreenshotThatIsNoPictureWeReadShowsTheFallbackAndIsFetchedAgainNextVisit)
{
    struct Case {
        const char* name;
        std::string served;
        bool shown;
    };
    // Each seed's first screenshot is left intact and only its second is replaced by the case's
    // bytes. The first case is the control that must be kept; the others cover huge claimed sizes,
    // other formats and no bytes at all.
    const Case cases[] = {
        {"a 640 x 424 screenshot", pictures::jpeg(640, 424), true},
        {"a 16000 x 16000 JPEG header", pictures::jpegClaiming(16000, 16000), false},
        {"a 30000 x 30000 SVG served as a JPEG", pictures::svgOfSize(30000, 30000), false},
        {"an HTML page", pictures::kHtmlPage, false},
        {"garbage", pictures::garbage(), false},
        {"an empty answer", "", false},
    };
    std::vector<seedservice::SeedRecord> seeds;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        seeds.push_back(pageSeed(static_cast<std::int64_t>(i + 1), 2));
    launchWith(seeds);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before any page asks for it.
        std::ofstream(harness.serviceData() / ("seeds/PC/1.8/shot" + std::to_string(i + 1) + "-2.jpg"),
                      std::ios::binary)
            << cases[i].served;
    }
    // All the seeds are visited once before any is visited again, so each second visit builds its
    // page anew and has to rely on what is on disk.
    for (int visit = 1; visit <= 2; ++visit) {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(std::string(c.name) + ", visit " + std::to_string(visit));
            std::string id = std::to_string(i + 1);
            openFrom(kFeaturedScene, {static_cast<std::int64_t>(i + 1)}, 1);
            ASSERT_TRUE(settle());
            EXPECT_TRUE(harness.hasText("Walk north from spawn " + id + "."));
            EXPECT_EQ(picturesNamed("PC-shot" + id + "-").size(), c.shown ? 2u : 1u);
            EXPECT_EQ(picturesNamed("backgrounds/fallbackScreenshot").size(), c.shown ? 0u : 1u);
            // A refused answer must leave no file behind, or the next visit would find it and not
            // ask again.
            EXPECT_EQ(std::filesystem::exists(harness.documents() / ("PC-shot" + id + "-2.jpg")), c.shown);
            // A picture kept is never fetched twice; one refused is fetched on every visit.
            EXPECT_EQ(requestsWith("shot" + id + "-2.jpg"), c.shown ? 1 : visit);
            EXPECT_EQ(requestsWith("shot" + id + "-1.jpg"), 1);
        }
    }
}

TEST_F(SeedPageTest, UnsafeScreenshotNamesNeitherReachTheServiceNorTouchAFile)
{
    std::vector<seedservice::SeedRecord> seeds;
    // Path separators of both kinds and a bare parent folder. The name goes into the request's
    // path as well as the local file name, so both are checked.
    const char* names[] = {"../../escape", "sub/dir", "back\\slash", ".."};
    for (int i = 0; i < 4; ++i) {
        auto seed = pageSeed(i + 1, 2);
        seed.filename = names[i];
        seeds.push_back(seed);
    }
    launchWith(seeds);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        openFrom(kFeaturedScene, {std::int64_t{i + 1}}, 1);
        ASSERT_TRUE(settle());
        EXPECT_TRUE(harness.hasText("Walk north from spawn " + std::to_string(i + 1) + "."));
        EXPECT_EQ(picturesNamed("backgrounds/fallbackScreenshot").size(), 2u);
    }
    // Counted over all four pages: the names are turned down before a request is made, not after a
    // failed answer.
    EXPECT_EQ(requestsWith("seeds/"), 0);
    EXPECT_TRUE(documentScreenshots().empty());
}

TEST_F(SeedPageTest, AnAbsurdPictureCountIsCappedAndANegativeOneIsNone)
{
    auto many = pageSeed(1, 0);
    auto negative = pageSeed(2, 0);
    launchWith({many, negative});
    openFrom(kUserUploadsScene, {upload(1, 100000), upload(2, -3)}, 1);
    ASSERT_TRUE(settle());
    // 100000 pictures come down to ten requests, and `images` holds the capped number.
    EXPECT_EQ(requestsWith("seeds/user_uploads/PC/1.8/2024/03-05/up"), 10);
    EXPECT_EQ(harness.state().images, 10);
    // The next arrow leads to the second upload. The total staying at 10 shows that -3 asked for
    // nothing.
    harness.tap(296, 458);
    ASSERT_TRUE(settle());
    EXPECT_EQ(requestsWith("seeds/user_uploads/"), 10);
    EXPECT_EQ(harness.state().images, 0);
    EXPECT_TRUE(harness.hasText("Seed:"));
}

TEST_F(SeedPageTest, WithoutAConnectionThePageWaitsAndSaysSoOnTheTenthSecond)
{
    launchWith({pageSeed(1, 2)});
    harness.network().drop("seeds/");
    tapRow("seed001");
    // 9500 ms and then 600 more put the two looks on either side of the tenth second.
    harness.advance(9500);
    EXPECT_TRUE(harness.hasText("Fetching images.."));
    EXPECT_FALSE(harness.hasText("(Make sure you have an internet connection)"));
    harness.advance(600);
    EXPECT_TRUE(harness.hasText("(Make sure you have an internet connection)"));
    // The page still lets the user go.
    harness.tap(30, 42);
    ASSERT_TRUE(settle());
    EXPECT_EQ(currentScene(), kFeaturedScene);
}

TEST_F(SeedPageTest, ScreenshotsThatArriveAfterThePageWasLeftBuildNothing)
{
    launchWith({pageSeed(1, 2)});
    harness.network().delay(500, "seeds/");
    tapRow("seed001");
    // Waits only for the page to come to rest, not for the screenshots, so that back is pressed
    // while they are still on their way.
    harness.engine().runUntil([this] { return !harness.stagehand().isChangingScene(); }, 2000);
    harness.tap(30, 42);
    harness.advance(200);
    // The page must still be moving out here, since its texts can only be looked up while it
    // exists.
    ASSERT_TRUE(harness.stagehand().isChangingScene());
    EXPECT_TRUE(harness.hasText("Fetching images.."));
    EXPECT_FALSE(harness.hasText("Walk north from spawn 1."));
    ASSERT_TRUE(settle());
    EXPECT_EQ(currentScene(), kFeaturedScene);
}

TEST_F(SeedPageTest, ASeedThatLeftTheCatalogueSaysSo)
{
    launchWith({pageSeed(1, 0)});
    // The favourites file knows seed 99 but the catalogue holds only seed 1. The title gone99 can
    // therefore only come from the favourite's own record.
    ASSERT_TRUE(addFavourite(harness.documents(), FavouriteRecord{0, "PC", "99", "1.8", "Old one", "gone99"}));
    openFrom(kFavouritesScene, {FavouriteRef{"PC", 99}}, 1);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(harness.hasText("This seed is no longer in the catalogue."));
    EXPECT_TRUE(harness.hasText("gone99"));
    EXPECT_FALSE(harness.hasText("Rate now!"));
    EXPECT_FALSE(harness.hasText("Fetching images.."));
}

TEST_F(SeedPageTest, TheTitleIsCentredUnlessWideAndCutWhenTooWide)
{
    Engine& engine = harness.engine();
    auto titleWidth = [&](const std::string& text) {
        return engine.fonts().measureWidth(SeedToolbar::kTitleFont, text);
    };
    // Titles built from the toolbar's own font: one under 180 points, one between 180 and 208, one wider.
    std::string narrow = "short";
    std::string wide = "W";
    // Stops at the last string that still fits, as one more W would pass the limit. Measuring
    // instead of fixing a length keeps the test valid if the font's widths change.
    while (titleWidth(wide + "W") <= SeedToolbar::kMaxTitleWidth)
        wide += "W";
    std::string tooWide = wide + "WWWWWW";
    ASSERT_GE(titleWidth(wide), SeedToolbar::kWideTitle);
    auto seeds = std::vector<seedservice::SeedRecord>{pageSeed(1, 0), pageSeed(2, 0), pageSeed(3, 0)};
    seeds[0].seed = narrow;
    seeds[1].seed = wide;
    seeds[2].seed = tooWide;
    launchWith(seeds);

    struct Case {
        std::int64_t id;
        std::string shown;
        std::optional<float> left;
    };
    // No left edge means the title is centred. The cut title keeps 14 characters and gets three
    // dots.
    const Case cases[] = {
        {1, narrow, std::nullopt},
        {2, wide, SeedToolbar::kTitleStart},
        {3, tooWide.substr(0, 14) + "...", SeedToolbar::kTitleStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        openFrom(kFeaturedScene, {c.id}, 1);
        ASSERT_TRUE(settle());
        auto box = textBox(c.shown);
        ASSERT_TRUE(box);
        // The seed string also stands in the page's body; a box above 64 is the one in the
        // toolbar.
        EXPECT_LT(box->y, 64);
        if (c.left)
            EXPECT_FLOAT_EQ(box->x, *c.left);
        else
            EXPECT_NEAR(box->x + box->width / 2, 160, 0.5);
    }
}

TEST_F(SeedPageTest, TappingTheSeedStringCopiesItWithAShortConfirmation)
{
    launchWith({pageSeed(1, 0)});
    tapRow("seed001");
    ASSERT_TRUE(settle());
    auto line = textBox("Seed:");
    ASSERT_TRUE(line);
    harness.tap(line->x + 60, line->y + line->height / 2);
    EXPECT_EQ(harness.app().system().clipboardText(), "seed001");
    EXPECT_TRUE(harness.hasText("Copied"));
    harness.advance(1500);
    EXPECT_FALSE(harness.hasText("Copied"));
}

TEST(FirstCharacters, CountsCharactersNotBytes)
{
    EXPECT_EQ(firstCharacters("abcdef", 3), "abc");
    EXPECT_EQ(firstCharacters("ab", 3), "ab");
    // C3 A9 is one character of two bytes in UTF-8, so the first two characters take three bytes.
    // Counting bytes would stop after the first character.
    EXPECT_EQ(firstCharacters("\xC3\xA9t\xC3\xA9", 2), "\xC3\xA9t");
}

} // namespace
} // namespace wk
