#include "platform/display/ImageLibrary.hpp"
#include "platform/display/Image.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace wk {
namespace {

namespace fs = std::filesystem;

class ImageLibraryTest : public ::testing::Test {
protected:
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

    void writePng(const std::string& name, int w, int h)
    {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(IMG_SavePNG(surface, (folder / name).c_str()), 0);
        SDL_FreeSurface(surface);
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

    Image missing(images, {"nothing.png"});
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_FLOAT_EQ(missing.width(), 0);
}

} // namespace
} // namespace wk
