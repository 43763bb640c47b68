#pragma once

#include <SDL2/SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Turns our SVG art into pixels the same way the build does, so tests check what ships.
namespace worldkeys::art {

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

struct PictureSize {
    int width = 0;
    int height = 0;
};

struct RenderedSvg {
    SurfacePtr surface; // null when rendering failed
    std::string error; // why it failed
};

// The logical size of a picture: the width and height of the root element's viewBox.
std::optional<PictureSize> svgViewBoxSize(std::string_view svgText);

// Renders the SVG at its viewBox size times scale. Fails on a missing viewBox, on an image
// that does not come out at exactly that size, and on one with no visible pixel at all.
RenderedSvg renderSvg(std::string_view svgText, int scale);

bool isFullyTransparent(SDL_Surface& surface);

} // namespace worldkeys::art
