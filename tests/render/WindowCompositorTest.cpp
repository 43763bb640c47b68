#include "platform/render/WindowCompositor.hpp"
#include "platform/render/DrawReplay.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wk::test {
namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr SDL_Rect kWhole{0, 0, kWidth, kHeight};

DrawCommand fill(SDL_Rect where, Color color, SDL_Rect clip = kWhole)
{
    DrawCommand command;
    command.color = color;
    command.clip = clip;
    command.destination = where;
    return command;
}

// A software surface standing in for the window: the compositor only needs a renderer with target textures.
class WindowCompositorTest : public testing::Test {
protected:
    void SetUp() override
    {
        surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
        renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
    }
    void TearDown() override
    {
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (surface)
            SDL_FreeSurface(surface);
    }

    void drawFrame(WindowCompositor& compositor, const DrawList& commands)
    {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        compositor.draw(commands);
        SDL_RenderFlush(renderer);
    }

    Color pixel(int x, int y) const
    {
        auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
        Color c;
        SDL_GetRGBA(reinterpret_cast<const Uint32*>(row)[x], surface->format, &c.r, &c.g, &c.b, &c.a);
        return c;
    }

    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
};

// Two full-size layers at the bottom (a background, a translucent panel) under a bar that moves each frame.
DrawList frameWithBarAt(int barY, Color background = {40, 80, 120, 255})
{
    return {fill(kWhole, background), fill({0, 8, kWidth, 32}, {200, 200, 200, 128}),
            fill({4, barY, 20, 6}, {250, 10, 10, 255}, {0, 8, kWidth, 32})};
}

TEST_F(WindowCompositorTest, KeepsTheUnchangedBottomAndDrawsWhatMovesOverIt)
{
    WindowCompositor compositor(renderer, kWidth, kHeight);
    struct Step {
        std::string what;
        DrawList frame;
        std::size_t kept;
        int barY;
    };
    std::vector<Step> steps{
        {"a first frame has nothing to share", frameWithBarAt(10), 0, 10},
        {"the bottom two layers are kept once a frame repeats them", frameWithBarAt(20), 2, 20},
        {"and copied while the bar goes on moving", frameWithBarAt(30), 2, 30},
        {"a new background is drawn, not the kept one", frameWithBarAt(12, {10, 120, 10, 255}), 0, 12},
    };
    for (const Step& step : steps) {
        drawFrame(compositor, step.frame);
        EXPECT_EQ(compositor.keptCommands(), step.kept) << step.what;
        // Where the bar is, where the panel is and where only the background shows: as drawn one by one.
        SDL_Surface* expected = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
        SDL_Renderer* direct = SDL_CreateSoftwareRenderer(expected);
        SDL_SetRenderDrawColor(direct, 0, 0, 0, 255);
        SDL_RenderClear(direct);
        drawEachCommand(direct, step.frame);
        SDL_RenderFlush(direct);
        for (SDL_Point at : {SDL_Point{10, step.barY + 3}, SDL_Point{40, 20}, SDL_Point{40, 44}}) {
            auto* row = static_cast<const Uint8*>(expected->pixels) + at.y * expected->pitch;
            Color want;
            SDL_GetRGBA(reinterpret_cast<const Uint32*>(row)[at.x], expected->format, &want.r, &want.g, &want.b,
                        &want.a);
            Color got = pixel(at.x, at.y);
            for (auto [a, b] : {std::pair{got.r, want.r}, std::pair{got.g, want.g}, std::pair{got.b, want.b}})
                EXPECT_NEAR(a, b, 2) << step.what << " at " << at.x << "," << at.y;
        }
        SDL_DestroyRenderer(direct);
        SDL_FreeSurface(expected);
    }
}

TEST_F(WindowCompositorTest, KeepsNothingSmallerThanAScreen)
{
    WindowCompositor compositor(renderer, kWidth, kHeight);
    DrawList frame{fill({0, 0, kWidth, kHeight / 2}, {40, 80, 120, 255}), fill({4, 30, 20, 6}, {250, 10, 10, 255})};
    drawFrame(compositor, frame);
    drawFrame(compositor, frame);
    EXPECT_EQ(compositor.keptCommands(), 0u);
}

} // namespace
} // namespace wk::test
