// What lies over the seed page's pictures and text stays readable and covers nothing it speaks of.

#include "tests/seed/SeedFixture.hpp"

#include "seedservice/pictures/ScreenshotPainter.hpp"
#include "state/SceneNames.hpp"
#include "tests/app/Picture.hpp"

#include <filesystem>

namespace wk {
namespace {

using testing::Picture;
using testing::Pixel;

bool isBright(Pixel p) { return p.r > 200 && p.g > 200 && p.b > 200; }

class SeedLegibilityTest : public SeedPageTest {
protected:
    // The seed's page over screenshots of nothing but snow, already on the device.
    void openOverSnow(seedservice::SeedRecord seed)
    {
        launchWith({seed});
        seedservice::RgbImage snow{64, 42, std::vector<std::uint8_t>(64 * 42 * 3, 255)};
        for (int n = 1; n <= seed.pictures; ++n) {
            auto file = harness.documents() / ("PC-" + seed.filename + std::to_string(n) + ".jpg");
            ASSERT_TRUE(seedservice::writeJpeg(snow, file));
        }
        openFrom(kFeaturedScene, {seed.id}, 1);
        ASSERT_TRUE(settle());
        harness.advance(500);
    }

    std::filesystem::path shoot(const std::string& name)
    {
        auto file = harness.temporary() / name;
        EXPECT_TRUE(harness.screenshot(file));
        return file;
    }
};

TEST_F(SeedLegibilityTest, LabelsOverAWhiteScreenshotStandOnSomethingDark)
{
    openOverSnow(pageSeed(1, 2));
    Picture shot(shoot("labels.png"));
    ASSERT_TRUE(shot.ok());
    // White text straight on snow is all bright pixels; on a dark pill the glyphs are a small part of the box.
    for (const char* label : {"tester", "1/2", "v1.8"}) {
        auto box = textBox(label);
        ASSERT_TRUE(box) << label;
        EXPECT_LT(shot.shareOf(box->x, box->y, box->width, box->height, isBright), 0.6) << label;
    }
}

TEST_F(SeedLegibilityTest, CopiedShowsBesideTheSeedStringAndNeverOverIt)
{
    struct Case {
        const char* why;
        std::string seed;
    };
    const Case cases[] = {
        {"a short string leaves room on its line", "seed001"},
        {"a string that fills its line", "WWWWWWWWWWWWWWWWWW"},
        {"a string of two full lines", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    };
    std::vector<seedservice::SeedRecord> seeds;
    for (const Case& c : cases) {
        seeds.push_back(pageSeed(static_cast<std::int64_t>(seeds.size()) + 1, 0));
        seeds.back().seed = c.seed;
    }
    launchWith(seeds);
    std::int64_t id = 0;
    for (const Case& c : cases) {
        openFrom(kFeaturedScene, {++id}, 1);
        ASSERT_TRUE(settle()) << c.why;
        auto label = textBox("Seed:");
        auto value = textBox(c.seed);
        ASSERT_TRUE(label && value) << c.why;
        harness.tap(label->x + 10, label->y + label->height / 2);
        auto copied = textBox("Copied");
        ASSERT_TRUE(copied) << c.why;
        for (const Box& covered : {*label, *value})
            EXPECT_TRUE(copied->intersected(covered).isEmpty()) << c.why;
        // Within the page, between its toolbar and its bottom bar.
        EXPECT_GE(copied->y, 64) << c.why;
        EXPECT_LE(copied->bottom(), 480 - 44) << c.why;
        harness.advance(1500);
        EXPECT_FALSE(harness.hasText("Copied")) << c.why;
    }
}

TEST_F(SeedLegibilityTest, TheShareMenuDimsThePageBehindItAndTheCloseLightsItAgain)
{
    openOverSnow(pageSeed(1, 2));
    // The middle of the gallery, clear of its labels and above the menu's panel.
    Box gallery{40, 120, 240, 100};
    auto brightShare = [&](const std::string& name) {
        Picture shot(shoot(name));
        return shot.ok() ? shot.shareOf(gallery.x, gallery.y, gallery.width, gallery.height, isBright) : -1.0;
    };
    EXPECT_GT(brightShare("before.png"), 0.9);
    harness.tap(160, 458);
    harness.advance(500);
    ASSERT_TRUE(harness.hasText("Share this seed by:"));
    EXPECT_LT(brightShare("menu.png"), 0.1);
    harness.tap(160, 440);
    harness.advance(500);
    EXPECT_FALSE(harness.hasText("Share this seed by:"));
    EXPECT_GT(brightShare("after.png"), 0.9);
}

} // namespace
} // namespace wk
