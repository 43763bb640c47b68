#pragma once

#include "platform/display/DisplayConfig.hpp"
#include "platform/display/Geometry.hpp"

namespace wk {

// Where the logical content lands on the device screen, in pixels of the window or headless surface.
// Letterbox scales uniformly and centres the content between black bars; zoomStretch fills the screen.
struct ScreenMapping {
    Transform toPixels;
    // The content's area in pixels; nothing is drawn outside it.
    Box contentPixels;
    int pixelWidth = 0;
    int pixelHeight = 0;

    static ScreenMapping of(const DisplayConfig& config);
    // A pixel of the window back in content points.
    Point toContent(Point pixel) const { return toPixels.invert(pixel); }
};

} // namespace wk
