#pragma once

#include "platform/engine/Engine.hpp"
#include "platform/render/SdlRenderer.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

namespace wk::test {

// A headless engine whose frames can be read pixel by pixel, in content points.
struct RenderScene {
    explicit RenderScene(DisplayConfig display, AssetFolders folders = {})
        : engine(EngineConfig{ClockMode::Virtual, display, std::move(folders)})
    {
        auto owned =
            std::make_unique<SdlRenderer>(RenderTarget::Headless, engine.display(), engine.fonts(), engine.images());
        renderer = owned.get();
        engine.setRenderer(std::move(owned));
    }

    Group& stage() { return engine.stage(); }

    // The colour at the centre of the pixel under a content point, after drawing a frame.
    Color at(float x, float y)
    {
        engine.frame();
        return pixel(x, y);
    }
    // The same, from the frame already drawn.
    Color pixel(float x, float y) const
    {
        Point p = renderer->mapping().toPixels.apply(Point{x, y});
        return renderer->pixelAt(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
    }

    Engine engine;
    SdlRenderer* renderer = nullptr;
};

inline DisplayConfig displayAt(int windowScale)
{
    DisplayConfig display;
    display.windowScale = windowScale;
    return display;
}

// Channels within a small tolerance (blending and scaling round).
inline bool near(Color actual, Color expected, int tolerance = 3)
{
    return std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance;
}

// A fresh folder for files a test writes.
inline std::filesystem::path scratchFolder(const std::string& name)
{
    auto folder = std::filesystem::path(WORLDKEYS_BINARY_DIR) / "test-scratch" / "render" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// A one-colour PNG of w x h pixels.
inline void writePicture(const std::filesystem::path& file, int w, int h, Color color)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, color.r, color.g, color.b, color.a));
    IMG_SavePNG(surface, file.c_str());
    SDL_FreeSurface(surface);
}

// A sprite sheet: one square frame of `frame` pixels per colour, left to right.
inline void writeStrip(const std::filesystem::path& file, int frame, std::initializer_list<Color> colors)
{
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, frame * static_cast<int>(colors.size()), frame, 32, SDL_PIXELFORMAT_ARGB8888);
    int left = 0;
    for (Color color : colors) {
        SDL_Rect cell{left, 0, frame, frame};
        SDL_FillRect(surface, &cell, SDL_MapRGBA(surface->format, color.r, color.g, color.b, color.a));
        left += frame;
    }
    IMG_SavePNG(surface, file.c_str());
    SDL_FreeSurface(surface);
}

} // namespace wk::test
