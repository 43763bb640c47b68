// Favourites on a trip without a connection: the list and a favourite's page open from what the device keeps,
// the parts that need the service say so where they stand, and they come in once the network is back.

#include "tests/seed/SeedFixture.hpp"

#include "platform/display/Image.hpp"
#include "platform/widgets/ActivityIndicator.hpp"
#include "scenes/stagehand.hpp"
#include "screens/seed/CommentsSection.hpp"
#include "screens/seed/RatingStrip.hpp"
#include "screens/seed/UntilAnswered.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

namespace wk {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFeaturedShown = "Sort by:";
constexpr Point kCategoriesButton{26, 42};
constexpr Point kFavouriteButton{292, 42};

std::vector<seedservice::SeedRecord> catalogue() { return {pageSeed(1, 2), pageSeed(2, 3)}; }

std::size_t requestsWith(AppHarness& harness, const std::string& part)
{
    const auto& sent = harness.network().sent();
    return static_cast<std::size_t>(std::count_if(
        sent.begin(), sent.end(), [&](const HttpRequest& r) { return r.url.find(part) != std::string::npos; }));
}

bool settle(AppHarness& harness)
{
    harness.advance(Engine::kFrameMs);
    return harness.engine().runUntil([&] { return !harness.stagehand().isChangingScene(); }, 5000);
}

class OfflineFavouriteTest : public testing::Test {
protected:
    // A first run, online: seed001's page seen, which keeps its screenshots, and made a favourite there.
    void SetUp() override
    {
        AppHarness first({.seedsPerPlatform = 0, .launch = LaunchNow::No, .documents = m_documents.path()});
        publishSeeds(first, catalogue());
        first.launch();
        ASSERT_TRUE(first.runUntilText(kFeaturedShown, 15000));
        ASSERT_TRUE(first.tapText("seed001"));
        ASSERT_TRUE(first.runUntilText("Seed:", 5000));
        ASSERT_TRUE(settle(first));
        first.tap(kFavouriteButton.x, kFavouriteButton.y);
        ASSERT_TRUE(first.runUntilText("Seed added to favourites", 5000));
        ASSERT_TRUE(first.alertPress("Ok"));
        for (const char* kept : {"PC-shot1-1.jpg", "PC-shot1-2.jpg"})
            ASSERT_TRUE(fs::exists(m_documents.path() / kept)) << kept;
    }

    // A later run on the same device, its network set up by `network` before the launch.
    AppHarness& launchAgain(const std::function<void(InProcessTransport&)>& network)
    {
        m_later = std::make_unique<AppHarness>(
            HarnessOptions{.seedsPerPlatform = 0, .launch = LaunchNow::No, .documents = m_documents.path()});
        AppHarness& harness = *m_later;
        publishSeeds(harness, catalogue());
        network(harness.network());
        harness.launch();
        EXPECT_TRUE(harness.runUntilText(kFeaturedShown, 15000));
        if (harness.hasText("Internet connection required")) {
            EXPECT_TRUE(harness.alertPress("Ok"));
        }
        EXPECT_TRUE(settle(harness));
        return harness;
    }

    // From the featured list through the categories screen's "Favorites" row to the favourite's page.
    void openFavourite(AppHarness& harness, const std::string& seed)
    {
        harness.tap(kCategoriesButton.x, kCategoriesButton.y);
        ASSERT_TRUE(settle(harness));
        ASSERT_TRUE(harness.tapText("Favorites"));
        ASSERT_TRUE(settle(harness));
        ASSERT_EQ(harness.stagehand().getCurrScene(), kFavouritesScene);
        ASSERT_TRUE(harness.tapText(seed));
        ASSERT_TRUE(settle(harness));
        ASSERT_TRUE(harness.runUntilText("Seed:", 2000));
    }

    // Taps star n (1 to 5) of the rating strip.
    void tapStar(AppHarness& harness, int n)
    {
        std::vector<std::pair<float, float>> stars;
        collectStars(harness.engine().stage(), stars);
        ASSERT_EQ(stars.size(), 5u);
        std::sort(stars.begin(), stars.end());
        auto [x, y] = stars[static_cast<std::size_t>(n - 1)];
        harness.tap(x + 15, y + 15);
    }

    TemporaryFolder m_documents = std::move(TemporaryFolder::create().value());
    std::unique_ptr<AppHarness> m_later;

private:
    static void collectStars(const DisplayObject& object, std::vector<std::pair<float, float>>& out)
    {
        if (!object.isShown())
            return;
        if (auto* image = dynamic_cast<const Image*>(&object); image && image->source().name == "stars/empty.png")
            out.emplace_back(image->stagePosition().x, image->stagePosition().y);
        if (auto* group = dynamic_cast<const Group*>(&object)) {
            for (const auto& child : group->children())
                collectStars(*child, out);
        }
    }
};

// Whether start-up found no network or the catalogue download was too slow, the app runs on the copy it
// has and the service has not said whether to show pictures: the favourite shows the screenshots it keeps,
// and fetches none.
TEST_F(OfflineFavouriteTest, TheFavouritesAndAFavouritesKeptScreenshotsShowWithoutTheService)
{
    struct Case {
        const char* name;
        std::function<void(InProcessTransport&)> network;
    };
    const Case cases[] = {
        {"no network", [](InProcessTransport& n) { n.fail(); }},
        {"a catalogue slower than the fallback",
         [](InProcessTransport& n) {
             n.delay(30000, "db.sqlite");
             n.fail("seeds/");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness& harness = launchAgain(c.network);
        ASSERT_TRUE(harness.state().stat) << "pictures are off for want of an answer";
        openFavourite(harness, "seed001");
        auto pictures = harness.picturesShown();
        for (const char* kept : {"PC-shot1-1.jpg", "PC-shot1-2.jpg"})
            EXPECT_NE(std::find(pictures.begin(), pictures.end(), kept), pictures.end()) << kept;
        EXPECT_EQ(std::count(pictures.begin(), pictures.end(), "backgrounds/fallbackScreenshot.png"), 0);
        EXPECT_TRUE(harness.hasText("1/2"));
        EXPECT_FALSE(harness.hasText("Fetching images.."));
        EXPECT_EQ(requestsWith(harness, "seeds/PC/"), 0u) << "nothing is fetched while pictures are off";
    }
}

// Only what the favourite keeps shows: a screenshot that never arrived is neither fetched nor stood in for.
TEST_F(OfflineFavouriteTest, AFavouriteShowsOnlyTheScreenshotsItKeeps)
{
    fs::remove(m_documents.path() / "PC-shot1-2.jpg");
    AppHarness& harness = launchAgain([](InProcessTransport& n) { n.fail(); });
    openFavourite(harness, "seed001");
    auto pictures = harness.picturesShown();
    EXPECT_NE(std::find(pictures.begin(), pictures.end(), "PC-shot1-1.jpg"), pictures.end());
    EXPECT_EQ(std::find(pictures.begin(), pictures.end(), "PC-shot1-2.jpg"), pictures.end());
    EXPECT_TRUE(harness.hasText("1/1"));
}

TEST_F(OfflineFavouriteTest, WhatNeedsTheServiceSaysSoInPlaceAndComesInWhenTheNetworkReturns)
{
    AppHarness& harness = launchAgain([](InProcessTransport& n) { n.fail(); });
    ASSERT_TRUE(harness.store().insertComments({{"PC",
                                                 {seedservice::SeedKey::Kind::Catalogue, 1},
                                                 "someone",
                                                 "Alex",
                                                 "Lovely caves here",
                                                 "seed001",
                                                 "1.8"}}));
    openFavourite(harness, "seed001");
    harness.advance(500);
    EXPECT_TRUE(harness.hasText(RatingStrip::kNeedsConnection));
    // Down to the comments, under the description.
    harness.wheel({160, 300}, 400);
    harness.advance(1000);
    EXPECT_TRUE(harness.hasText(CommentsSection::kNeedsConnection));
    EXPECT_FALSE(harness.hasText("Loading comments.."));
    EXPECT_TRUE(harness.spinnersShown().empty()) << "nothing spins while nothing can come";
    harness.wheel({160, 300}, -400);
    harness.advance(1000);
    EXPECT_FALSE(harness.hasText(RatingStrip::kRateNow));

    // Greyed stars take no vote.
    tapStar(harness, 4);
    harness.advance(500);
    EXPECT_EQ(requestsWith(harness, "rate="), 0u);
    EXPECT_FALSE(harness.hasText("Thank you for your rating."));

    // Still offline a while later: the page keeps saying so, asking again now and then rather than all the time.
    std::size_t asked = requestsWith(harness, "fetchComments=");
    harness.advance(10 * kAskAgainMs);
    EXPECT_TRUE(harness.hasText(RatingStrip::kNeedsConnection));
    EXPECT_LE(requestsWith(harness, "fetchComments="), asked + 10);

    harness.network().clearSwitches();
    harness.advance(kAskAgainMs + 500);
    EXPECT_FALSE(harness.hasText(RatingStrip::kNeedsConnection));
    EXPECT_TRUE(harness.hasText(RatingStrip::kRateNow));
    harness.wheel({160, 300}, 400);
    harness.advance(1000);
    EXPECT_FALSE(harness.hasText(CommentsSection::kNeedsConnection));
    EXPECT_TRUE(harness.hasText("Name: Alex"));
    EXPECT_TRUE(harness.hasText("Lovely caves here"));
    harness.wheel({160, 300}, -400);
    harness.advance(1000);
    EXPECT_EQ(harness.stagehand().getCurrScene(), kSeedScene) << "loaded on the page on show, no new visit";

    tapStar(harness, 4);
    EXPECT_TRUE(harness.runUntilText("Thank you for your rating.", 2000));
}

} // namespace
} // namespace wk
