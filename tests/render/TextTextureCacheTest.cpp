/*
 * Checks a cache that turns lines of text into textures: when a line is reused, which one goes
 * when the byte budget is exceeded, and how lines share an atlas. No texture size is written down;
 * a throwaway cache first measures what one line weighs, and budgets are multiples of that. Frames
 * matter to the outcome: lines fetched since the last startFrame are kept even over the budget,
 * and older ones make room.
 */
#include "platform/render/TextTextureCache.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace wk::test {
namespace {

class TextTextureCacheTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A software renderer that draws into a plain surface is enough, so no window is needed.
        surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGB888);
        renderer = SDL_CreateSoftwareRenderer(surface);
    }
    void TearDown() override
    {
        // The renderer draws into the surface, so it has to go first.
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }

    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    FontLibrary fonts{2};
};

TEST_F(TextTextureCacheTest, KeepsTheRecentLinesWithinItsBudget)
{
    // One line in four colours: four textures that weigh the same.
    FontSpec font{kSystemFont, 12};
    const Color colours[] = {{255, 255, 255, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    std::size_t oneLine = 0;
    {
        // Even with a budget of 0 the line just fetched is held, so bytes() is the weight of that
        // one line.
        TextTextureCache measure(renderer, fonts, 0);
        measure.get(font, "line", colours[0]);
        oneLine = measure.bytes();
    }
    ASSERT_GT(oneLine, 0u);
    TextTextureCache cache(renderer, fonts, 3 * oneLine);
    // Each fetch gets a frame of its own; within one frame the cache would not drop anything.
    auto drawNext = [&](const Color& colour) {
        cache.startFrame();
        return cache.get(font, "line", colour);
    };
    SDL_Texture* first = drawNext(colours[0]).texture;
    ASSERT_NE(first, nullptr);
    EXPECT_NE(drawNext(colours[1]).texture, first) << "another colour is another texture";
    drawNext(colours[2]);
    // This hit also makes white the newest line. The order is now red, green, white, so blue, the
    // fourth line in a budget of three, pushes out red.
    EXPECT_EQ(drawNext(colours[0]).texture, first) << "a hit is not rendered again";
    drawNext(colours[3]);
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_LE(cache.bytes(), 3 * oneLine);
    // The red line was the least recently drawn, so the white one is still there.
    EXPECT_EQ(drawNext(colours[0]).texture, first);
    auto green = drawNext(colours[2]);
    EXPECT_GT(green.width, 0);
    EXPECT_GT(green.height, 0);
    EXPECT_EQ(cache.get(font, "", colours[0]).texture, nullptr);
}

TEST_F(TextTextureCacheTest, LinesOfTheFrameBeingDrawnStayOverTheBudget)
{
    FontSpec font{kSystemFont, 12};
    Color white{255, 255, 255, 255};
    // With a budget of one byte each line is over it, so what is kept is kept only for being in
    // the current frame.
    TextTextureCache cache(renderer, fonts, 1);
    cache.startFrame();
    SDL_Texture* first = cache.get(font, "first", white).texture;
    cache.get(font, "second", white);
    cache.get(font, "third", white);
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_EQ(cache.get(font, "first", white).texture, first) << "a line on show is not rendered twice in a frame";
    cache.startFrame();
    cache.get(font, "fourth", white);
    EXPECT_EQ(cache.size(), 1u) << "what the last frame drew makes room in the next";
}

TEST_F(TextTextureCacheTest, LinesInAnAtlasGiveTheirPlaceBackWhenTheyGo)
{
    FontSpec font{kSystemFont, 12};
    Color white{255, 255, 255, 255};
    // The cache holds a pointer to the atlas, so the atlas is declared first and outlives it.
    TextureAtlas atlas(renderer, 256);
    std::size_t oneLine = 0;
    {
        TextTextureCache measure(renderer, fonts, 0);
        measure.get(font, "line 0", white);
        oneLine = measure.bytes();
    }
    TextTextureCache cache(renderer, fonts, 4 * oneLine, &atlas);
    // Page after page of new lines, as a long list scrolls by: the cache keeps a few, so one page holds them.
    for (int frame = 0; frame < 200; ++frame) {
        cache.startFrame();
        TextTextureCache::Line line = cache.get(font, "line " + std::to_string(frame), white);
        ASSERT_TRUE(line.placement) << "a short line goes into the atlas";
        EXPECT_EQ(line.textureWidth, atlas.pageSize());
        EXPECT_EQ(line.source.w, line.width);
        // Places given back during the frame become free here, so leaving this out would make the
        // atlas grow with each new line.
        atlas.finishFrame();
    }
    EXPECT_LE(cache.size(), 4u);
    EXPECT_EQ(atlas.pageCount(), 1u);
    std::string wide(400, 'W');
    cache.startFrame();
    TextTextureCache::Line alone = cache.get(font, wide, white);
    EXPECT_FALSE(alone.placement) << "a line wider than a page has a texture of its own";
    EXPECT_NE(alone.texture, nullptr);
    EXPECT_EQ(alone.textureWidth, alone.width);
}

} // namespace
} // namespace wk::test
