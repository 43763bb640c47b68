/*
 * Checks the packer that divides a page into shelves, and the atlas that copies pictures onto such
 * pages. The packer is run through tables of placing and freeing steps, with each new rectangle
 * compared against those still in place. The atlas is tested with real textures that are drawn to
 * a surface and read back. Releasing a picture doesn't free its room at once: that happens at
 * finishFrame, and the steps of the atlas test depend on that order.
 */
#include "platform/render/TextureAtlas.hpp"
#include "platform/render/ShelfPacker.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace wk::test {
namespace {

// Rectangles that only share an edge don't intersect for SDL, so neighbours may touch.
bool overlaps(const SDL_Rect& a, const SDL_Rect& b) { return SDL_HasIntersection(&a, &b) == SDL_TRUE; }

bool inside(const SDL_Rect& rect, int width, int height)
{
    // The right and bottom edges may lie on the page's border, as x + w is one past the last
    // pixel.
    return rect.x >= 0 && rect.y >= 0 && rect.x + rect.w <= width && rect.y + rect.h <= height;
}

// A step of a packer's life: a rectangle placed, or the placement made at step `freed` given back.
struct PackStep {
    int width = 0;
    int height = 0;
    int freed = -1;
};

PackStep place(int width, int height) { return {width, height, -1}; }
// The number counts all steps from 0, frees included, not just the placements.
PackStep freeStep(int step) { return {0, 0, step}; }

TEST(ShelfPackerTest, PlacesWithoutOverlapAndTakesFreedRoomAgain)
{
    struct Case {
        std::string what;
        int pageWidth;
        int pageHeight;
        std::vector<PackStep> steps;
        // How many of the placements fail for want of room.
        int refused;
    };
    // In the first case three widths of 30 use 90 of 100, so the fourth line needs another shelf,
    // which has room for the 50 as well. In the full page two halves of 64 x 32 leave nothing for
    // 1 x 1, and 65 is too large either way, hence 3 refusals. In the freed case two widths of 16
    // fill the hole of 32 exactly, so only the last 1 x 1 is refused. In the merging case a width
    // of 40 fits only if the two freed spans of 20 became one.
    std::vector<Case> cases{
        {"lines of one height share shelves",
         100,
         40,
         {place(30, 10), place(30, 10), place(30, 10), place(30, 10), place(50, 10)},
         0},
        {"mixed heights open shelves of their own",
         100,
         100,
         {place(20, 10), place(20, 40), place(20, 10), place(90, 30), place(10, 12)},
         0},
        {"a full page refuses what does not fit",
         64,
         64,
         {place(64, 32), place(64, 32), place(1, 1), place(65, 1), place(1, 65)},
         3},
        {"a freed place is taken again",
         64,
         20,
         {place(32, 20), place(32, 20), freeStep(0), place(16, 20), place(16, 20), place(1, 1)},
         1},
        {"freed neighbours merge into one span",
         60,
         10,
         {place(20, 10), place(20, 10), place(20, 10), freeStep(0), freeStep(1), place(40, 10)},
         0},
        {"nothing empty is placed", 10, 10, {place(0, 5), place(5, 0)}, 2},
    };
    for (const Case& c : cases) {
        ShelfPacker packer(c.pageWidth, c.pageHeight);
        std::vector<std::optional<SDL_Rect>> placed;
        int refused = 0;
        for (const PackStep& step : c.steps) {
            if (step.freed >= 0) {
                auto& given = placed.at(static_cast<std::size_t>(step.freed));
                ASSERT_TRUE(given) << c.what;
                packer.free(*given);
                // Emptied so that later rectangles may take this room without counting as an
                // overlap.
                given.reset();
                // A free adds an empty entry too, which keeps the index in this list equal to the
                // step's number.
                placed.emplace_back();
                continue;
            }
            auto rect = packer.place(step.width, step.height);
            refused += rect ? 0 : 1;
            if (rect) {
                EXPECT_EQ(rect->w, step.width) << c.what;
                EXPECT_EQ(rect->h, step.height) << c.what;
                EXPECT_TRUE(inside(*rect, c.pageWidth, c.pageHeight)) << c.what;
                for (const auto& other : placed) {
                    if (other) {
                        EXPECT_FALSE(overlaps(*rect, *other)) << c.what;
                    }
                }
            }
            // Refused placements are stored as well, again so that the numbers of later steps stay
            // right.
            placed.push_back(rect);
        }
        EXPECT_EQ(refused, c.refused) << c.what;
    }
}

TEST(ShelfPackerTest, EmptiesWhenTheLastPlacementGoesAndOnClear)
{
    ShelfPacker packer(32, 32);
    auto first = packer.place(32, 16);
    auto second = packer.place(32, 16);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(packer.place(32, 16)) << "the page is full";
    // The page was split into two shelves 16 high. Once both are free, a rectangle of 32 x 32 fits
    // only if the shelves themselves are gone.
    packer.free(*first);
    packer.free(*second);
    EXPECT_TRUE(packer.isEmpty());
    auto whole = packer.place(32, 32);
    ASSERT_TRUE(whole) << "an emptied page forgets its shelves";
    // Here the placement is never freed; clear alone has to empty the page.
    packer.clear();
    EXPECT_TRUE(packer.isEmpty());
    EXPECT_TRUE(packer.place(32, 32)) << "a cleared page is whole again";
}

// Pages are drawn through a software renderer, so what they hold can be read back.
class TextureAtlasTest : public testing::Test {
protected:
    // Small enough for two or three pictures to fill a page. The surface has the same size, so a
    // page drawn over it maps pixel to pixel.
    static constexpr int kPage = 64;

    void SetUp() override
    {
        surface = SDL_CreateRGBSurfaceWithFormat(0, kPage, kPage, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        // A failed assertion here skips the test body but TearDown still runs, which is why it
        // checks both pointers for null.
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
    }
    void TearDown() override
    {
        for (SDL_Surface* picture : pictures)
            SDL_FreeSurface(picture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (surface)
            SDL_FreeSurface(surface);
    }

    // A picture of one colour.
    SDL_Surface* picture(int width, int height, Uint32 argb)
    {
        SDL_Surface* made = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(made, nullptr, argb);
        // The fixture keeps each picture and frees it in TearDown, so tests can pass the result
        // straight to the atlas.
        pictures.push_back(made);
        return made;
    }

    // The page's pixel, drawn without blending over black.
    Uint32 pagePixel(SDL_Texture* page, int x, int y)
    {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
        SDL_RenderClear(renderer);
        // The page belongs to the atlas, so its blend mode is put back after drawing. Without
        // blending the stored alpha is copied as it is: a half transparent pixel is read back with
        // its own value, not mixed with the background.
        SDL_BlendMode blend{};
        SDL_GetTextureBlendMode(page, &blend);
        SDL_SetTextureBlendMode(page, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(renderer, page, nullptr, nullptr);
        // SDL may collect draw commands and run them later. The pixels are read directly from the
        // surface, so the commands have to be carried out first.
        SDL_RenderFlush(renderer);
        SDL_SetTextureBlendMode(page, blend);
        return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch)[x];
    }

    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::vector<SDL_Surface*> pictures;
};

TEST_F(TextureAtlasTest, CopiesPicturesWithTheirEdgesAroundThemBesideTheWhiteBlock)
{
    TextureAtlas atlas(renderer, kPage);
    AtlasPlacement red = atlas.add(picture(6, 4, 0xFFFF0000));
    AtlasPlacement green = atlas.add(picture(6, 4, 0x8000FF00));
    ASSERT_TRUE(red && green);
    EXPECT_EQ(red.texture, green.texture) << "small pictures share a page";
    EXPECT_NE(red.serial, green.serial);
    EXPECT_FALSE(overlaps(red.source, green.source));
    // The source rectangle is the picture alone. Its edge is repeated one pixel further on each
    // side, and that border must not run into the white block or the neighbour.
    SDL_Rect paddedRed{red.source.x - 1, red.source.y - 1, red.source.w + 2, red.source.h + 2};
    EXPECT_FALSE(overlaps(paddedRed, TextureAtlas::kWhite));
    EXPECT_FALSE(overlaps(paddedRed, green.source));
    struct Probe {
        std::string what;
        int x;
        int y;
        Uint32 argb;
    };
    std::vector<Probe> probes{
        {"inside the picture", red.source.x + 2, red.source.y + 2, 0xFFFF0000},
        {"its padding repeats its edge", red.source.x - 1, red.source.y + red.source.h, 0xFFFF0000},
        {"a translucent picture keeps its alpha", green.source.x, green.source.y, 0x8000FF00},
        {"the white block", TextureAtlas::kWhite.x + 1, TextureAtlas::kWhite.y + 1, 0xFFFFFFFF},
        {"nothing between pictures", kPage - 1, kPage - 1, 0x00000000},
    };
    for (const Probe& probe : probes)
        EXPECT_EQ(pagePixel(red.texture, probe.x, probe.y), probe.argb) << probe.what;
}

TEST_F(TextureAtlasTest, FreesAtTheFrameEndGrowsPagesAndForgetsOnReset)
{
    TextureAtlas atlas(renderer, kPage);
    struct Step {
        std::string what;
        std::function<void()> act;
        std::size_t pages;
    };
    AtlasPlacement first;
    AtlasPlacement second;
    AtlasPlacement third;
    SDL_Rect firstPlace{};
    // The steps run in order and build on each other through the placements captured by reference.
    // With a border of one pixel a picture of 40 x 28 takes 42 x 30, so two stacked ones use 60 of
    // the 64 rows and a third has no room. The picture as wide as the page is refused because its
    // border would need 66 columns.
    std::vector<Step> steps{
        {"a first picture opens a page", [&] { first = atlas.add(picture(40, 28, 0xFF0000FF)); }, 1},
        {"a second below it fits the same page", [&] { second = atlas.add(picture(40, 28, 0xFF00FF00)); }, 1},
        {"a third that has no room opens another", [&] { third = atlas.add(picture(40, 28, 0xFFFF0000)); }, 2},
        {"what is larger than a page is refused", [&] { EXPECT_FALSE(atlas.add(picture(kPage, 4, 0xFFFFFFFF))); }, 2},
        {"a release waits for the frame's end",
         [&] {
             firstPlace = first.source;
             atlas.release(first);
             AtlasPlacement meanwhile = atlas.add(picture(40, 28, 0xFF00FFFF));
             // The new picture may be refused or land anywhere except on the released place, which
             // the current frame may still be drawing from.
             EXPECT_FALSE(meanwhile && meanwhile.page == first.page && overlaps(meanwhile.source, firstPlace));
             atlas.release(meanwhile);
             atlas.finishFrame();
         },
         2},
        {"then its place is taken again",
         [&] {
             first = atlas.add(picture(40, 28, 0xFF0000FF));
             EXPECT_TRUE(overlaps(first.source, firstPlace));
         },
         2},
        {"a page emptied of pictures goes while another is left",
         [&] {
             // The third picture is the only one left on the second page, while the first page
             // still holds the other two.
             atlas.release(third);
             atlas.finishFrame();
         },
         1},
        {"a reset forgets every page",
         [&] {
             atlas.reset();
             // This placement dates from before the reset. Giving it back must do nothing, and the
             // page count has to stay 0.
             atlas.release(second);
             atlas.finishFrame();
         },
         0},
        {"and places afresh",
         [&] {
             AtlasPlacement again = atlas.add(picture(40, 28, 0xFF0000FF));
             ASSERT_TRUE(again);
             // A new page doesn't reuse the number of an old one, so a placement kept from before
             // the reset can't be mistaken for one on this page.
             EXPECT_NE(again.page, second.page);
         },
         1},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(atlas.pageCount(), step.pages) << step.what;
    }
}

} // namespace
} // namespace wk::test
