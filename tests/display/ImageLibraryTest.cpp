/*
 * Runs ImageLibrary on real picture files in a temporary folder. resolve picks the plain or the
 * @2x file, naturalSize measures it in points, and surface returns the decoded pixels. The tests
 * separate own pictures, found in the resource folder, from outside ones, found in the documents
 * folder or by full path: the latter are judged by their bytes, may be refused or held smaller,
 * and count against a memory budget. Each test creates its own library, so nothing cached carries
 * over.
 */
#include "platform/display/ImageLibrary.hpp"
#include "platform/display/Image.hpp"
#include "platform/picture/PictureDecoder.hpp"
#include "tests/pictures/HostilePictures.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <utility>

namespace wk {
namespace {

namespace fs = std::filesystem;

// The folder name holds only the process id, so the tests of one run use the same path in turn and
// depend on TearDown to remove what the last one wrote.
class ImageLibraryTest : public ::testing::Test {
protected:
    // Covers the three cases of file choice: both sizes, only the plain one, and only the @2x one.
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("wk-images-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        writePng("both.png", 10, 6);
        writePng("both@2x.png", 20, 12);
        writePng("plain.png", 8, 8);
        writePng("odd@2x.png", 30, 30);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The new surface is all zero bytes, so these pictures are transparent black. A failed
    // assertion here leaves only this helper, not the calling test.
    void writePng(const std::string& name, int w, int h)
    {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(IMG_SavePNG(surface, (folder / name).c_str()), 0);
        SDL_FreeSurface(surface);
    }

    // Creates missing parent folders, so names may include subfolders, and replaces a file that is
    // already there.
    void writeFile(const fs::path& file, const std::string& bytes)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

    fs::path folder;
};

TEST_F(ImageLibraryTest, ScaleOnePicksThePlainFile)
{
    ImageLibrary images(AssetFolders{folder, {}, {}}, 1);
    EXPECT_EQ(images.resolve({"both.png"}), folder / "both.png");
    auto size = images.naturalSize({"both.png"});
    ASSERT_TRUE(size);
    EXPECT_FLOAT_EQ(size->width, 10);
    // Only the @2x file exists: at scale 1 the plain name is missing.
    EXPECT_FALSE(images.naturalSize({"odd.png"}));
}

// Pixels of an @2x file count half: 20 x 12 measures 10 x 6, and 30 measures 15. A plain file used
// for lack of an @2x one still counts whole pixels, so 8 stays 8.
TEST_F(ImageLibraryTest, ScaleTwoPrefersTheDoubleFileAndCountsHalfItsPixels)
{
    ImageLibrary images(AssetFolders{folder, {}, {}}, 2);
    EXPECT_EQ(images.resolve({"both.png"}), folder / "both@2x.png");
    EXPECT_EQ(images.resolve({"plain.png"}), folder / "plain.png");
    auto both = images.naturalSize({"both.png"});
    ASSERT_TRUE(both);
    EXPECT_FLOAT_EQ(both->width, 10);
    EXPECT_FLOAT_EQ(both->height, 6);
    auto plain = images.naturalSize({"plain.png"});
    ASSERT_TRUE(plain);
    EXPECT_FLOAT_EQ(plain->width, 8);
    auto odd = images.naturalSize({"odd.png"});
    ASSERT_TRUE(odd);
    EXPECT_FLOAT_EQ(odd->width, 15);

    // A missing picture still gives a usable Image, unloaded and of zero width.
    Image missing(images, {"nothing.png"});
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_FLOAT_EQ(missing.width(), 0);
}

// The file is overwritten between measuring and drawing. The first version is black, so a red
// value of 255 can only come from the second one, which shows that measuring kept no decoded
// pixels.
TEST_F(ImageLibraryTest, AnOwnPictureIsMeasuredByItsHeaderAndDecodedOnlyWhenFirstDrawn)
{
    ImageLibrary images(AssetFolders{folder, {}, {}}, 1);
    auto size = images.naturalSize({"plain.png"});
    ASSERT_TRUE(size);
    EXPECT_FLOAT_EQ(size->width, 8);

    // Redrawn in red after it was measured: what is drawn is what the file holds when it is first drawn.
    SDL_Surface* red = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(red, nullptr, SDL_MapRGBA(red->format, 255, 0, 0, 255));
    ASSERT_EQ(IMG_SavePNG(red, (folder / "plain.png").c_str()), 0);
    SDL_FreeSurface(red);
    // surface takes the path of a file, not a name to be resolved, so an @2x file has to be named
    // in full.
    SDL_Surface* drawn = images.surface(folder / "plain.png");
    ASSERT_NE(drawn, nullptr);
    Uint8 r = 0, g = 0, b = 0, a = 0;
    SDL_GetRGBA(static_cast<Uint32*>(drawn->pixels)[0], drawn->format, &r, &g, &b, &a);
    EXPECT_EQ(r, 255) << "the picture was decoded when it was measured";

    // A kind the header reader does not know is measured by decoding it.
    SDL_Surface* bitmap = SDL_CreateRGBSurfaceWithFormat(0, 5, 3, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_EQ(SDL_SaveBMP(bitmap, (folder / "old.bmp").c_str()), 0);
    SDL_FreeSurface(bitmap);
    auto bitmapSize = images.naturalSize({"old.bmp"});
    ASSERT_TRUE(bitmapSize);
    EXPECT_FLOAT_EQ(bitmapSize->width, 5);
    EXPECT_FLOAT_EQ(bitmapSize->height, 3);
}

TEST_F(ImageLibraryTest, PicturesDecodedAheadAreWhatTheFilesHoldAndOutsideOnesKeepTheirChecks)
{
    writeFile(folder / "ramp@2x.png", pictures::png(40, 30));
    // Under the resource folder, yet outside input as the documents folder is.
    fs::path documents = folder / "documents";
    // The header announces 16000 x 16000, or 256 million pixels. It must be refused when decoded
    // ahead just as when drawn directly.
    writeFile(documents / "claims.png", pictures::jpegClaiming(16000, 16000));
    ImageLibrary images(AssetFolders{folder, documents, {}}, 2);
    images.decodeAhead({{"ramp.png"}, {"plain.png"}, {"missing.png"}, {"claims.png", Folder::Documents}});

    SDL_Surface* ahead = images.surface(folder / "ramp@2x.png");
    SDL_Surface* direct = IMG_Load((folder / "ramp@2x.png").c_str());
    ASSERT_NE(ahead, nullptr);
    ASSERT_NE(direct, nullptr);
    ASSERT_EQ(ahead->format->format, direct->format->format);
    ASSERT_EQ(std::pair(ahead->w, ahead->h), std::pair(direct->w, direct->h));
    // Compares row by row over the pixel bytes only, because a row may end in padding and the two
    // surfaces need not have the same pitch.
    for (int y = 0; y < ahead->h; ++y)
        ASSERT_EQ(std::memcmp(static_cast<Uint8*>(ahead->pixels) + y * ahead->pitch,
                              static_cast<Uint8*>(direct->pixels) + y * direct->pitch,
                              static_cast<std::size_t>(ahead->w) * ahead->format->BytesPerPixel),
                  0)
            << "row " << y;
    SDL_FreeSurface(direct);

    EXPECT_EQ(images.surface(documents / "claims.png"), nullptr) << "an outside picture skipped its checks";
    // A refused picture takes up nothing in the budget.
    EXPECT_EQ(images.outsideBytes(), 0u);
    EXPECT_EQ(images.surface(folder / "missing.png"), nullptr);
    // Neither the failed decode ahead nor the null surface just above is remembered as final: once
    // the file exists, the next request finds it.
    writePng("missing.png", 3, 3);
    EXPECT_NE(images.surface(folder / "missing.png"), nullptr) << "a picture missing ahead was not found later";

    // Replaced before it was first drawn: what is drawn is the new file, not what was decoded ahead.
    images.decodeAhead({{"plain.png"}, {"both.png"}});
    // Must come after decodeAhead, since it is what drops the 8 x 8 version decoded there; the
    // next surface call then reads the 9 x 9 file.
    images.forget(folder / "plain.png");
    writePng("plain.png", 9, 9);
    ASSERT_NE(images.surface(folder / "plain.png"), nullptr);
    EXPECT_EQ(images.surface(folder / "plain.png")->w, 9);

    // A library that goes before anything was drawn leaves nothing behind (the sanitizer's leak check).
    ImageLibrary unused(AssetFolders{folder, {}, {}}, 2);
    unused.decodeAhead({{"both.png"}, {"ramp.png"}});
}

// All files are named .jpg, so the name cannot decide: a PNG is shown and an HTML page refused
// under the same extension. Measuring and drawing must agree in each case, so that no picture gets
// a size and then fails to appear.
TEST_F(ImageLibraryTest, OutsidePicturesAreReadByTheirBytesAndRefusedWhenHostile)
{
    fs::path documents = folder / "documents";
    struct Case {
        const char* name;
        std::string bytes;
        bool shown;
    };
    const Case cases[] = {
        {"a 640 x 424 screenshot", pictures::jpeg(640, 424), true},
        {"a PNG under a JPEG name", pictures::png(40, 30), true},
        {"a 16000 x 16000 JPEG header", pictures::jpegClaiming(16000, 16000), false},
        {"an SVG of 30000 x 30000", pictures::svgOfSize(30000, 30000), false},
        {"a page", pictures::kHtmlPage, false},
        {"garbage", pictures::garbage(), false},
        {"nothing", "", false},
    };
    // The resource folder is separate here and need not exist, as only documents are requested.
    ImageLibrary images(AssetFolders{folder / "resources", documents, {}}, 2);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = "shot" + std::to_string(++n) + ".jpg";
        writeFile(documents / name, c.bytes);
        EXPECT_EQ(images.naturalSize({name, Folder::Documents}).has_value(), c.shown);
        EXPECT_EQ(images.surface(documents / name) != nullptr, c.shown);
    }
    // A photo picked by its full path is outside input too, wherever it lies.
    writeFile(folder / "photos/page.jpg", pictures::kHtmlPage);
    EXPECT_FALSE(images.naturalSize({(folder / "photos/page.jpg").string()}));
}

// The size in points stays that of the file, 3000 x 2000, while the surface kept in memory is
// reduced until its longer side is within heldSide. Layout therefore must not take sizes from the
// surface. The ratio may be off by 0.01 because the reduced sides are whole pixels.
TEST_F(ImageLibraryTest, ALargePhotoIsHeldAtScreenSizeAndMeasuresAsItself)
{
    fs::path documents = folder / "documents";
    writeFile(documents / "photo.jpg", pictures::jpeg(3000, 2000));
    ImageLibrary images(AssetFolders{folder, documents, {}}, 1);
    auto size = images.naturalSize({"photo.jpg", Folder::Documents});
    ASSERT_TRUE(size);
    EXPECT_FLOAT_EQ(size->width, 3000);
    EXPECT_FLOAT_EQ(size->height, 2000);
    SDL_Surface* held = images.surface(documents / "photo.jpg");
    ASSERT_NE(held, nullptr);
    EXPECT_LE(std::max(held->w, held->h), PictureLimits{}.heldSide);
    EXPECT_NEAR(static_cast<float>(held->w) / static_cast<float>(held->h), 1.5f, 0.01f);
}

// Keeping within the budget must never make a request fail: older pictures give way and are
// decoded again when asked for.
TEST_F(ImageLibraryTest, OutsidePicturesHeldAtOnceStayWithinTheBudget)
{
    fs::path documents = folder / "documents";
    const int kCount = 6;
    for (int i = 1; i <= kCount; ++i)
        writeFile(documents / ("shot" + std::to_string(i) + ".jpg"), pictures::jpeg(640, 424));
    // Room for about two and a half screenshots.
    const std::size_t budget = 640u * 424u * 3u * 5u / 2u;
    ImageLibrary images(AssetFolders{folder, documents, {}}, 1, budget);
    ASSERT_TRUE(images.surface(folder / "both.png"));
    // The second round asks again for pictures that had to make room in the first.
    for (int round = 0; round < 2; ++round) {
        for (int i = 1; i <= kCount; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(images.surface(documents / ("shot" + std::to_string(i) + ".jpg")));
            EXPECT_GT(images.outsideBytes(), 0u);
            EXPECT_LE(images.outsideBytes(), budget);
        }
    }
    // The app's own pictures are not outside input and never make room.
    EXPECT_TRUE(images.isOwnPicture(folder / "both.png"));
    EXPECT_FALSE(images.isOwnPicture(documents / "shot1.jpg"));
}

} // namespace
} // namespace wk
