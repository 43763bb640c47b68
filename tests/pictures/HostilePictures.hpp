#pragma once

// Pictures as they come from outside, sound and hostile, made in memory for tests and the hostile service.

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstddef>
#include <string>

namespace wk::pictures {

// A real picture of this size: a diagonal ramp, so a reduced copy still has something to show.
inline SDL_Surface* rampSurface(int width, int height)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<Uint8*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
        for (int x = 0; x < width; ++x) {
            row[x * 3] = static_cast<Uint8>(x * 255 / width);
            row[x * 3 + 1] = static_cast<Uint8>(y * 255 / height);
            row[x * 3 + 2] = 96;
        }
    }
    return surface;
}

inline std::string encoded(SDL_Surface* surface, bool png)
{
    std::string bytes(static_cast<std::size_t>(surface->w) * static_cast<std::size_t>(surface->h) * 4 + 65536, '\0');
    SDL_RWops* target = SDL_RWFromMem(bytes.data(), static_cast<int>(bytes.size()));
    int failed = png ? IMG_SavePNG_RW(surface, target, 0) : IMG_SaveJPG_RW(surface, target, 0, 90);
    bytes.resize(failed ? 0 : static_cast<std::size_t>(SDL_RWtell(target)));
    SDL_RWclose(target);
    SDL_FreeSurface(surface);
    return bytes;
}

inline std::string jpeg(int width, int height) { return encoded(rampSurface(width, height), false); }
inline std::string png(int width, int height) { return encoded(rampSurface(width, height), true); }

// A small JPEG whose frame header claims another size: a few hundred bytes that would decode into
// width x height pixels.
inline std::string jpegClaiming(int width, int height)
{
    std::string bytes = jpeg(16, 16);
    for (std::size_t at = 2; at + 9 < bytes.size();) {
        auto marker = static_cast<unsigned char>(bytes[at + 1]);
        std::size_t length = std::size_t{static_cast<unsigned char>(bytes[at + 2])} << 8 |
            std::size_t{static_cast<unsigned char>(bytes[at + 3])};
        if (marker == 0xC0) {
            bytes[at + 5] = static_cast<char>(height >> 8);
            bytes[at + 6] = static_cast<char>(height & 0xFF);
            bytes[at + 7] = static_cast<char>(width >> 8);
            bytes[at + 8] = static_cast<char>(width & 0xFF);
            break;
        }
        at += 2 + length;
    }
    return bytes;
}

inline std::string svgOfSize(int width, int height)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
        std::to_string(height) + "\"><rect width=\"100%\" height=\"100%\" fill=\"red\"/></svg>";
}

inline const std::string kHtmlPage =
    "<!DOCTYPE html><html><head><title>Login</title></head><body>Please sign in to this network.</body></html>";

inline std::string garbage()
{
    std::string bytes;
    for (unsigned i = 0; i < 2048; ++i)
        bytes += static_cast<char>((i * 2654435761u) >> 13);
    return bytes;
}

} // namespace wk::pictures
