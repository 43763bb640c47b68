#include "RenderScene.hpp"

#include "platform/display/Image.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/render/makeRenderer.hpp"

#include <gtest/gtest.h>

namespace wk::test {
namespace {

constexpr Color kRed{255, 0, 0, 255};
constexpr Color kBlue{0, 0, 255, 255};
constexpr Color kGreen{0, 255, 0, 255};
constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kBlack{0, 0, 0, 255};

class SdlRendererAtScale : public testing::TestWithParam<int> {};

TEST_P(SdlRendererAtScale, DrawsTheDisplayListAtKnownPixels)
{
    auto folder = scratchFolder("scene" + std::to_string(GetParam()));
    writePicture(folder / "tile.png", 20, 20, kBlue);
    RenderScene scene(displayAt(GetParam()), AssetFolders{folder, folder, folder});

    scene.stage().add<Rect>(40, 40, kRed).setPosition(10, 10);

    auto& gradient = scene.stage().add<Rect>(100, 100);
    gradient.setPosition(100, 10);
    gradient.gradient = Gradient{kWhite, kBlack};

    auto& clipped = scene.stage().add<Group>();
    clipped.setPosition(10, 200);
    clipped.clip = Box{0, 0, 50, 50};
    clipped.add<Rect>(100, 100, kGreen);

    auto& faded = scene.stage().add<Group>();
    faded.alpha = 0.5f;
    faded.add<Rect>(40, 40, kRed).setPosition(200, 200);

    scene.stage().add<Image>(scene.engine.images(), ImageSource{"tile.png"}).setPosition(10, 300);

    EXPECT_TRUE(near(scene.at(30, 30), kRed));
    EXPECT_TRUE(near(scene.pixel(5, 5), kBlack));
    EXPECT_TRUE(near(scene.pixel(150, 60), Color{128, 128, 128, 255}, 8));
    EXPECT_TRUE(near(scene.pixel(150, 12), kWhite, 8));
    EXPECT_TRUE(near(scene.pixel(150, 108), kBlack, 8));
    EXPECT_TRUE(near(scene.pixel(55, 240), kGreen));
    EXPECT_TRUE(near(scene.pixel(65, 240), kBlack));
    EXPECT_TRUE(near(scene.pixel(55, 255), kBlack));
    EXPECT_TRUE(near(scene.pixel(220, 220), Color{128, 0, 0, 255}));
    EXPECT_TRUE(near(scene.pixel(20, 310), kBlue));
    EXPECT_TRUE(near(scene.pixel(32, 310), kBlack));
}

INSTANTIATE_TEST_SUITE_P(Scales, SdlRendererAtScale, testing::Values(1, 2));

TEST(SdlRenderer, FactoryMakesAHeadlessRendererWhoseScreenshotIsTheFrame)
{
    auto folder = scratchFolder("factory");
    Engine engine(EngineConfig{ClockMode::Virtual, displayAt(2), {}});
    engine.setRenderer(makeRenderer(RenderTarget::Headless, engine));
    ASSERT_NE(engine.renderer(), nullptr);
    engine.stage().add<Rect>(320, 480, kRed);
    engine.frame();

    ASSERT_TRUE(engine.renderer()->screenshot(folder / "shot.png"));
    SDL_Surface* shot = IMG_Load((folder / "shot.png").c_str());
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->w, 640);
    EXPECT_EQ(shot->h, 960);
    Color c;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_GetRGBA(static_cast<Uint32*>(rgba->pixels)[rgba->w * 100 + 100], rgba->format, &c.r, &c.g, &c.b, &c.a);
    EXPECT_TRUE(near(c, kRed));
    EXPECT_EQ(c.a, 255);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(shot);
}

} // namespace
} // namespace wk::test
