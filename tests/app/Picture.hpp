/*
 * Loads a PNG into an SDL surface and answers questions about its colours, either for one pixel or
 * as the share of a box that passes a test. Check ok() first, since the other methods use the
 * surface without looking.
 */
#pragma once

#include <SDL_image.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>

namespace wk::testing {

struct Pixel {
    std::uint8_t r, g, b;
};

// A PNG the app wrote, read back to look at its pixels.
class Picture {
public:
    explicit Picture(const std::filesystem::path& png)
        : m_surface(IMG_Load(png.c_str()))
    {}
    ~Picture() { SDL_FreeSurface(m_surface); }
    // The surface has one owner; a copy would free it twice.
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    bool ok() const { return m_surface != nullptr; }
    int width() const { return m_surface->w; }
    int height() const { return m_surface->h; }
    // The point must lie inside the picture, as nothing here checks it.
    Pixel at(int x, int y) const
    {
        Uint32 value = 0;
        // Rows are pitch bytes apart, which can be more than the width needs.
        auto* row = static_cast<const Uint8*>(m_surface->pixels) + y * m_surface->pitch;
        std::memcpy(&value, row + x * m_surface->format->BytesPerPixel, m_surface->format->BytesPerPixel);
        Pixel pixel{};
        SDL_GetRGB(value, m_surface->format, &pixel.r, &pixel.g, &pixel.b);
        return pixel;
    }

    // The share of the pixels in a box of the 320-point-wide screen, in points, that pass the test.
    double shareOf(float x, float y, float w, float h, const std::function<bool(Pixel)>& test) const
    {
        // A picture 640 pixels wide gives 2 pixels a point, for both directions.
        float scale = static_cast<float>(width()) / 320.0f;
        int left = static_cast<int>(x * scale);
        int top = static_cast<int>(y * scale);
        int right = static_cast<int>((x + w) * scale);
        int bottom = static_cast<int>((y + h) * scale);
        int passed = 0;
        int all = 0;
        // Cut off at the right and bottom edges only, so x and y must not be negative.
        for (int py = top; py < bottom && py < height(); ++py)
            for (int px = left; px < right && px < width(); ++px, ++all)
                passed += test(at(px, py)) ? 1 : 0;
        return all == 0 ? 0 : static_cast<double>(passed) / all;
    }

private:
    SDL_Surface* m_surface;
};

} // namespace wk::testing
