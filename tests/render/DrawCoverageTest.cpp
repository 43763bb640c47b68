/*
 * Checks the rectangle and blending rules for telling what a draw command hides. hidesWhatIsUnder
 * judges a command by its kind, blend mode and alpha, coveredBy gives the area it reaches within
 * its clip, and clipOutside gives what remains of a clip once a covered area is taken away. All
 * three are called directly on plain values, with no renderer or window.
 */
#include "platform/render/DrawCoverage.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wk::test {
namespace {

std::string text(const SDL_Rect& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h);
}

TEST(DrawCoverage, ClipOutsideCutsOnlyWhatLeavesARectangle)
{
    const SDL_Rect clip{0, 100, 640, 700};
    struct Case {
        std::string what;
        SDL_Rect cover;
        SDL_Rect open;
    };
    // The clip spans y 100 to 800. A bar over y 100 to 160 leaves 160 to 800, a single rectangle
    // 640 high. A cover that would leave two parts or an L shape, such as one 639 wide, returns
    // the clip whole, since one rectangle cannot describe the rest.
    const std::vector<Case> cases{
        {"a bar across the top edge", {0, 100, 640, 60}, {0, 160, 640, 640}},
        {"a bar reaching above the clip", {-10, 0, 700, 130}, {0, 130, 640, 670}},
        {"a bar across the bottom edge", {0, 760, 640, 100}, {0, 100, 640, 660}},
        {"a column down the left edge", {0, 0, 40, 900}, {40, 100, 600, 700}},
        {"a column down the right edge", {600, 100, 40, 700}, {0, 100, 600, 700}},
        {"a cover over all of it", {-5, 50, 700, 800}, {0, 100, 0, 0}},
        {"a band through the middle leaves two parts", {0, 300, 640, 50}, clip},
        {"a bar not reaching across", {0, 100, 639, 60}, clip},
        {"a cover beside the clip", {0, 0, 640, 100}, clip},
        {"an empty cover", {0, 100, 640, 0}, clip},
    };
    for (const Case& c : cases) {
        SDL_Rect open = clipOutside(clip, c.cover);
        // Two empty rectangles count as equal wherever they lie, so a full cover may return any
        // position.
        EXPECT_TRUE(SDL_RectEquals(&open, &c.open) || (SDL_RectEmpty(&open) && SDL_RectEmpty(&c.open)))
            << c.what << ": " << text(open);
    }
}

TEST(DrawCoverage, WhatHidesWhatIsUnderIt)
{
    auto command = [](DrawCommand::Kind kind, SDL_BlendMode blend, Uint8 alpha) {
        DrawCommand made;
        made.kind = kind;
        made.blend = blend;
        made.color = Color{10, 20, 30, alpha};
        return made;
    };
    using Kind = DrawCommand::Kind;
    struct Case {
        std::string what;
        DrawCommand command;
        bool hides;
    };
    // Alpha 254 is the nearest miss: one step below opaque already lets what is underneath show
    // through.
    const std::vector<Case> cases{
        {"an opaque fill", command(Kind::Fill, SDL_BLENDMODE_BLEND, 255), true},
        {"a translucent fill", command(Kind::Fill, SDL_BLENDMODE_BLEND, 254), false},
        {"a fill that does not blend", command(Kind::Fill, SDL_BLENDMODE_NONE, 255), true},
        {"a copy that does not blend", command(Kind::Copy, SDL_BLENDMODE_NONE, 255), true},
        // A picture may be transparent in places however opaque it is drawn.
        {"a blended copy at full opacity", command(Kind::Copy, SDL_BLENDMODE_BLEND, 255), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hidesWhatIsUnder(c.command), c.hides) << c.what;
}

TEST(DrawCoverage, CoveredIsTheDestinationInsideTheClip)
{
    DrawCommand fill;
    fill.clip = SDL_Rect{0, 100, 640, 700};
    fill.destination = SDL_Rect{10, 80, 100, 40};
    SDL_Rect covered = coveredBy(fill);
    // The destination spans y 80 to 120 and the clip starts at 100, so 20 rows remain.
    SDL_Rect inside{10, 100, 100, 20};
    EXPECT_TRUE(SDL_RectEquals(&covered, &inside)) << text(covered);
    // Now the destination ends at y = -44, wholly above the clip.
    fill.destination.y = -84;
    covered = coveredBy(fill);
    EXPECT_TRUE(SDL_RectEmpty(&covered)) << text(covered);
}

} // namespace
} // namespace wk::test
