#pragma once

#include "platform/display/Geometry.hpp"

namespace wk {

// Where a finished frame is shown in a window of any size: scaled by one factor to fit, centred between
// black bars, so the phone keeps its shape. Pointer positions go back through the same box, so a tap
// lands on what is drawn under it however the window was resized.
struct WindowFit {
    // The frame's place in the window, in window pixels.
    Box shown;
    float frameWidth = 0;
    float frameHeight = 0;

    static WindowFit of(int frameWidth, int frameHeight, int windowWidth, int windowHeight);
    // A window pixel in frame pixels (outside the frame when the pointer is over a bar).
    Point toFrame(Point windowPixel) const;
};

} // namespace wk
