/*
 * Works out the box a frame fills inside a window, and maps window points back into the frame by
 * dividing by that same box.
 */
#include "platform/render/WindowFit.hpp"

#include <algorithm>
#include <cmath>

namespace wk {

WindowFit WindowFit::of(int frameWidth, int frameHeight, int windowWidth, int windowHeight)
{
    WindowFit fit;
    fit.frameWidth = static_cast<float>(frameWidth);
    fit.frameHeight = static_cast<float>(frameHeight);
    if (frameWidth <= 0 || frameHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) {
        fit.shown = {0, 0, fit.frameWidth, fit.frameHeight};
        return fit;
    }
    // The tighter side decides the scale: a 320x480 frame in a 1000x960 window gets min(3.125, 2)
    // = 2, so it shows at 640x960 with its left edge at 180.
    float scale =
        std::min(static_cast<float>(windowWidth) / fit.frameWidth, static_cast<float>(windowHeight) / fit.frameHeight);
    // Whole pixels, so the picture is not blurred by a half-pixel offset.
    float width = std::round(fit.frameWidth * scale);
    float height = std::round(fit.frameHeight * scale);
    fit.shown = {std::floor((static_cast<float>(windowWidth) - width) / 2),
                 std::floor((static_cast<float>(windowHeight) - height) / 2), width, height};
    return fit;
}

Point WindowFit::toFrame(Point windowPixel) const
{
    // An empty box would mean a division by zero below.
    if (shown.isEmpty())
        return windowPixel;
    return {(windowPixel.x - shown.x) * frameWidth / shown.width,
            (windowPixel.y - shown.y) * frameHeight / shown.height};
}

} // namespace wk
