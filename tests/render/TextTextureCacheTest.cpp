#include "platform/render/TextTextureCache.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

namespace wk::test {
namespace {

class TextTextureCacheTest : public testing::Test {
protected:
    void SetUp() override
    {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGB888);
        renderer = SDL_CreateSoftwareRenderer(surface);
    }
    void TearDown() override
    {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }

    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    FontLibrary fonts{2};
};

TEST_F(TextTextureCacheTest, KeepsTheRecentLinesWithinItsCapacity)
{
    FontSpec font{kSystemFont, 12};
    Color white{255, 255, 255, 255};
    TextTextureCache cache(renderer, fonts, 3);
    SDL_Texture* first = cache.get(font, "first", white).texture;
    ASSERT_NE(first, nullptr);
    cache.get(font, "second", white);
    cache.get(font, "third", white);
    EXPECT_EQ(cache.get(font, "first", white).texture, first) << "a hit is not rendered again";
    cache.get(font, "fourth", white);
    EXPECT_EQ(cache.size(), 3u);
    // "second" was the least recently drawn, so "first" is still there.
    EXPECT_EQ(cache.get(font, "first", white).texture, first);
    auto red = cache.get(font, "first", Color{255, 0, 0, 255});
    EXPECT_NE(red.texture, first) << "another colour is another texture";
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_GT(red.width, 0);
    EXPECT_GT(red.height, 0);
    EXPECT_EQ(cache.get(font, "", white).texture, nullptr);
}

} // namespace
} // namespace wk::test
