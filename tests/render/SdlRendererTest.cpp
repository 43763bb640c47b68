/*
 * Builds small scenes, draws them with the SDL renderer and compares single pixels with the colour
 * that belongs there. Pictures are first written into a scratch folder that serves as every asset
 * folder of the scene, so a test decides which files can be found. scene.at and scene.pixel take
 * content points, while renderer->pixelAt takes device pixels. After a change to the scene, a test
 * calls scene.at or engine.frame before it reads scene.pixel, so the pixels come from a frame that
 * has the change. The parameterised suites repeat one set of checks for another display scale or
 * scale mode.
 */
#include "RenderScene.hpp"

#include "platform/display/Image.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/SpriteSheet.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/makeRenderer.hpp"

#include <gtest/gtest.h>

namespace wk::test {
namespace {

constexpr Color kRed{255, 0, 0, 255};
constexpr Color kBlue{0, 0, 255, 255};
constexpr Color kGreen{0, 255, 0, 255};
constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kBlack{0, 0, 0, 255};

// The parameter is the display scale. The expectations are in points and the same at each scale,
// so a coordinate that misses its scaling fails at 2.
class SdlRendererAtScale : public testing::TestWithParam<int> {};

TEST_P(SdlRendererAtScale, DrawsTheDisplayListAtKnownPixels)
{
    // The scale is part of the folder's name, so the two instances don't write to the same files.
    auto folder = scratchFolder("scene" + std::to_string(GetParam()));
    writePicture(folder / "tile.png", 20, 20, kBlue);
    RenderScene scene(displayAt(GetParam()), AssetFolders{folder, folder, folder});

    scene.stage().add<Rect>(40, 40, kRed).setPosition(10, 10);

    // The gradient runs down from y 10 to y 110. At y 60 it is halfway, 255 / 2 or about 128, and
    // at y 12 it is 2% in, about 250, which is why these checks allow a difference of 8.
    auto& gradient = scene.stage().add<Rect>(100, 100);
    gradient.setPosition(100, 10);
    gradient.gradient = Gradient{kWhite, kBlack};

    auto& clipped = scene.stage().add<Group>();
    clipped.setPosition(10, 200);
    // The clip is in the group's own coordinates: on the stage it covers x 10 to 60 and y 200 to
    // 250. The child would reach x 110 and y 300, so (65, 240) and (55, 255) are black only if the
    // clip works on both axes.
    clipped.clip = Box{0, 0, 50, 50};
    clipped.add<Rect>(100, 100, kGreen);

    auto& faded = scene.stage().add<Group>();
    // The alpha is set on the group, not on the rectangle, so it has to reach the child: red at
    // half strength over black is 255 * 0.5, about 128.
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

TEST(SdlRenderer, PicksTheHighResolutionPictureAndTheSheetFrame)
{
    auto folder = scratchFolder("pictures");
    writePicture(folder / "tile.png", 20, 20, kBlue);
    writePicture(folder / "tile@2x.png", 40, 40, kGreen);
    // Each frame is 20 pixels wide, which is 10 points at scale 2 and matches the layout's frame
    // size. Frames count from 0, so frame 1 is green and frame 2 is blue.
    writeStrip(folder / "sheet@2x.png", 20, {kRed, kGreen, kBlue});
    RenderScene scene(displayAt(2), AssetFolders{folder, folder, folder});
    scene.stage().add<Image>(scene.engine.images(), ImageSource{"tile.png"}).setPosition(10, 10);
    auto& sheet = scene.stage().add<SpriteSheet>(scene.engine.images(),
                                                 SheetLayout{ImageSource{"sheet.png"}, Size{10, 10}, 3}, Size{10, 10});
    sheet.setPosition(100, 10);

    sheet.setFrame(1);
    // Green shows that the @2x file was chosen over the blue one. Its 40 pixels must still cover
    // 20 points, from 10 to 30, so (29, 29) is inside and (31, 31) is not.
    EXPECT_TRUE(near(scene.at(29, 29), kGreen));
    EXPECT_TRUE(near(scene.pixel(31, 31), kBlack));
    EXPECT_TRUE(near(scene.pixel(105, 15), kGreen));
    sheet.setFrame(2);
    EXPECT_TRUE(near(scene.at(105, 15), kBlue));
}

TEST(SdlRenderer, DrawsAReplacedPictureOnceTheLibraryForgetsIt)
{
    auto folder = scratchFolder("replaced");
    writePicture(folder / "shot.png", 20, 20, kBlue);
    RenderScene scene(displayAt(1), AssetFolders{folder, folder, folder});
    scene.stage().add<Image>(scene.engine.images(), ImageSource{"shot.png", Folder::Documents});
    EXPECT_TRUE(near(scene.at(10, 10), kBlue));

    writePicture(folder / "shot.png", 20, 20, kGreen);
    // The new file is written before the library forgets the old picture, so whatever loads next
    // finds the green one. The library is given the full path here, while the image names the file
    // by folder and name.
    scene.engine.images().forget(folder / "shot.png");
    EXPECT_TRUE(near(scene.at(10, 10), kGreen));
}

TEST(SdlRenderer, APictureWithoutTransparencyStillFadesWithItsGroup)
{
    auto folder = scratchFolder("opaque");
    // Neither RGB24 nor JPEG has an alpha channel, so the fade can't come from the picture's own
    // pixels. JPEG is lossy too, hence the tolerance of 6 in the checks below.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 20, 20, 24, SDL_PIXELFORMAT_RGB24);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 255));
    IMG_SaveJPG(surface, (folder / "shot.jpg").c_str(), 95);
    SDL_FreeSurface(surface);
    RenderScene scene(displayAt(2), AssetFolders{folder, folder, folder});
    scene.stage().add<Rect>(100, 30, kRed);
    auto& faded = scene.stage().add<Group>();
    faded.add<Image>(scene.engine.images(), ImageSource{"shot.jpg"}).setPosition(50, 0);
    // The same picture is shown a second time outside the group. If the group's alpha stayed
    // behind on something the two images share, this one would fade as well.
    scene.stage().add<Image>(scene.engine.images(), ImageSource{"shot.jpg"}).setPosition(10, 0);

    EXPECT_TRUE(near(scene.at(20, 10), kBlue, 6));
    EXPECT_TRUE(near(scene.pixel(60, 10), kBlue, 6));
    faded.alpha = 0.5f;
    // Half blue over the red bar gives 128 of each. Black instead of red behind it would leave the
    // red channel at 0.
    EXPECT_TRUE(near(scene.at(60, 10), Color{128, 0, 128, 255}, 6));
    EXPECT_TRUE(near(scene.pixel(20, 10), kBlue, 6));
}

TEST(SdlRenderer, AClipThatRoundsToNoPixelsHidesEverything)
{
    RenderScene scene(displayAt(1));
    auto& group = scene.stage().add<Group>();
    // At scale 1 a width of 0.2 points rounds to 0 pixels. Such a clip must hide the child and not
    // count as no clip at all: (50, 50) would then be red. (10, 20) lies on the clip's left edge,
    // where a width rounded up to one pixel would show.
    group.clip = Box{10, 10, 0.2f, 50};
    group.add<Rect>(100, 100, kRed);
    EXPECT_TRUE(near(scene.at(50, 50), kBlack));
    EXPECT_TRUE(near(scene.pixel(10, 20), kBlack));
}

TEST(SdlRenderer, TextStaysInsideItsMeasuredBox)
{
    RenderScene scene(displayAt(2));
    auto& text = scene.stage().add<Text>(scene.engine.fonts(), "Quickly jumping giants wrap here",
                                         TextStyle{FontSpec{kSystemFontBold, 16}, kWhite, 120});
    text.setPosition(20, 50);
    scene.engine.frame();
    // The width of 120 has to wrap the text, otherwise the box below would be checked for a single
    // line only.
    ASSERT_GT(text.lines().size(), 1u);

    // The measured box is in points and the loop walks device pixels, so the box is converted with
    // the renderer's own mapping.
    Box drawn = scene.renderer->mapping().toPixels.apply(text.boundsInParent());
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < scene.renderer->mapping().pixelHeight; ++y)
        for (int x = 0; x < scene.renderer->mapping().pixelWidth; ++x) {
            // The text is white on black, so the red channel alone tells how lit a pixel is. Below
            // 64 it counts as background, which leaves out the faintest edges of the glyphs.
            if (scene.renderer->pixelAt(x, y).r < 64)
                continue;
            auto px = static_cast<float>(x);
            auto py = static_cast<float>(y);
            // One pixel of slack on each side allows for the box's edges falling between pixels.
            bool within = px >= drawn.x - 1 && px <= drawn.right() + 1 && py >= drawn.y - 1 && py <= drawn.bottom() + 1;
            (within ? inside : outside)++;
        }
    // Without a lower bound an empty frame would pass, as nothing would lie outside the box.
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
}

struct MappingCase {
    ScaleMode mode;
    bool barsAtTheSides;
};

class SdlRendererMapping : public testing::TestWithParam<MappingCase> {};

TEST_P(SdlRendererMapping, FitsTheContentToAScreenOfAnotherShape)
{
    DisplayConfig display = displayAt(1);
    // The content is 320 x 480. Letterbox uses the smaller of 768 / 320 = 2.4 and 1024 / 480 =
    // 2.13, so the picture is about 683 pixels wide with bars of about 43 at each side. The probes
    // at x 10 and x 757 fall in those bars, and in red when the mode fills the width.
    display.screenWidth = 768;
    display.screenHeight = 1024;
    display.scaleMode = GetParam().mode;
    RenderScene scene(display);
    scene.stage().add<Rect>(320, 480, kRed);
    scene.engine.frame();

    EXPECT_EQ(scene.renderer->mapping().pixelWidth, 768);
    EXPECT_EQ(scene.renderer->mapping().pixelHeight, 1024);
    EXPECT_TRUE(near(scene.renderer->pixelAt(384, 512), kRed));
    EXPECT_TRUE(near(scene.renderer->pixelAt(10, 512), GetParam().barsAtTheSides ? kBlack : kRed));
    EXPECT_TRUE(near(scene.renderer->pixelAt(757, 512), GetParam().barsAtTheSides ? kBlack : kRed));
    EXPECT_TRUE(near(scene.renderer->pixelAt(384, 1020), kRed));

    // The way back from pixels to content must agree in both modes: the middle of the screen is
    // the middle of the content.
    Point centre = scene.renderer->mapping().toContent(Point{384, 512});
    EXPECT_NEAR(centre.x, 160, 0.01);
    EXPECT_NEAR(centre.y, 240, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Modes, SdlRendererMapping,
                         testing::Values(MappingCase{ScaleMode::Letterbox, true},
                                         MappingCase{ScaleMode::ZoomStretch, false}));

TEST(SdlRenderer, StageOffsetMovesTheStageButNotTheOverlay)
{
    // With an offset of -20 the red box moves from y 100-120 to y 80-100, so y 85 turns red and y
    // 115 turns black. The run with 0 expects the reverse, and the blue box on the overlay stays
    // at y 300 in both.
    for (float offset : {0.0f, -20.0f}) {
        DisplayConfig display = displayAt(2);
        display.stageOffsetY = offset;
        RenderScene scene(display);
        scene.stage().add<Rect>(40, 20, kRed).setPosition(10, 100);
        scene.engine.overlay().add<Rect>(40, 20, kBlue).setPosition(10, 300);
        scene.engine.frame();

        EXPECT_TRUE(near(scene.pixel(20, 110 + offset), kRed)) << offset;
        EXPECT_TRUE(near(scene.pixel(20, 85), offset < 0 ? kRed : kBlack)) << offset;
        EXPECT_TRUE(near(scene.pixel(20, 115), offset < 0 ? kBlack : kRed)) << offset;
        EXPECT_TRUE(near(scene.pixel(20, 310), kBlue)) << offset;
    }
}

TEST(SdlRenderer, DarkStatusBarCoversTheTopOfEverything)
{
    DisplayConfig display = displayAt(2);
    display.statusBar = StatusBarStyle::Dark;
    RenderScene scene(display);
    scene.stage().add<Rect>(320, 480, kWhite);
    // The blue strip is 40 points high, twice the height checked for the bar. It shows that the
    // bar lies over the overlay too, and where it ends: black at y 18, blue at y 21.
    scene.engine.overlay().add<Rect>(320, 40, kBlue);
    scene.engine.frame();

    EXPECT_TRUE(near(scene.pixel(100, 1), kBlack));
    EXPECT_TRUE(near(scene.pixel(250, 18), kBlack));
    EXPECT_TRUE(near(scene.pixel(100, 21), kBlue));
    int lit = 0;
    // The first 40 pixel rows are the top 20 points at scale 2. Blue has no red and hides the
    // white stage here, so a red value above 200 can only come from the bar itself.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 640; ++x)
            lit += scene.renderer->pixelAt(x, y).r > 200;
    EXPECT_GT(lit, 100) << "the bar's texts and battery are white";

    // The style is changed on the running engine, so the renderer has to read it again for the
    // next frame.
    scene.engine.display().statusBar = StatusBarStyle::Hidden;
    EXPECT_TRUE(near(scene.at(100, 1), kBlue));
}

TEST(SdlRenderer, CaptureDrawsOneObjectAloneStretchedOverThePicture)
{
    auto folder = scratchFolder("capture");
    RenderScene scene(displayAt(2));
    scene.stage().add<Rect>(320, 480, kWhite);
    auto& card = scene.stage().add<Group>();
    card.add<Rect>(50, 50, kRed);
    card.add<Rect>(50, 50, kBlue).setPosition(50, 0);
    // Position, scale and anchor must not show in the capture: the card's own 100 x 50 box is
    // stretched over the whole picture. The white stage behind it must not show either.
    card.setPosition(200, 300);
    card.setScale(0.5f, 0.5f);
    card.setAnchor(0.5f, 0.5f);

    ASSERT_TRUE(scene.renderer->capture(card, 80, 40, folder / "card.jpg"));
    SDL_Surface* picture = IMG_Load((folder / "card.jpg").c_str());
    ASSERT_NE(picture, nullptr);
    SDL_Surface* pixels = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_ARGB8888, 0);
    // The size is given in points and the file is in pixels, so 80 x 40 becomes 160 x 80 at scale
    // 2. Red and blue meet at x 80, with probes at 76 and 84 on either side.
    EXPECT_EQ(pixels->w, 160);
    EXPECT_EQ(pixels->h, 80);
    auto colourAt = [&](int x, int y) {
        Color c;
        // Indexing by width works because the surface was converted to 4 bytes a pixel, so its
        // rows have no padding.
        SDL_GetRGBA(static_cast<Uint32*>(pixels->pixels)[y * pixels->w + x], pixels->format, &c.r, &c.g, &c.b, &c.a);
        return c;
    };
    EXPECT_TRUE(near(colourAt(4, 4), kRed, 16));
    EXPECT_TRUE(near(colourAt(76, 76), kRed, 16));
    EXPECT_TRUE(near(colourAt(84, 4), kBlue, 16));
    EXPECT_TRUE(near(colourAt(155, 76), kBlue, 16));
    SDL_FreeSurface(pixels);
    SDL_FreeSurface(picture);

    // A folder that doesn't exist and a width of 0 must be reported by the return value.
    EXPECT_FALSE(scene.renderer->capture(card, 80, 40, folder / "missing" / "card.jpg"));
    EXPECT_FALSE(scene.renderer->capture(card, 0, 40, folder / "empty.jpg"));
}

TEST(SdlRenderer, FactoryMakesAHeadlessRendererWhoseScreenshotIsTheFrame)
{
    auto folder = scratchFolder("factory");
    Engine engine(EngineConfig{ClockMode::Virtual, displayAt(2), {}});
    // The engine comes first because the factory needs it; the renderer is then handed over to
    // that engine.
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
    // Row 100, column 100 of the converted picture, well inside the red rectangle that fills the
    // screen.
    SDL_GetRGBA(static_cast<Uint32*>(rgba->pixels)[rgba->w * 100 + 100], rgba->format, &c.r, &c.g, &c.b, &c.a);
    EXPECT_TRUE(near(c, kRed));
    EXPECT_EQ(c.a, 255);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(shot);
}

} // namespace
} // namespace wk::test
