/*
 * Derives the scale and offset that place the content on the screen, centred, and converts them
 * from points to window pixels, with a window scale below 1 taken as 1.
 */
#include "platform/render/ScreenMapping.hpp"

#include <algorithm>
#include <cmath>

namespace wk {

ScreenMapping ScreenMapping::of(const DisplayConfig& config)
{
    float pixelsPerPoint = static_cast<float>(std::max(1, config.windowScale));
    float scaleX = config.screenWidth / config.contentWidth;
    float scaleY = config.screenHeight / config.contentHeight;
    // One scale for both axes keeps proportions: 320 x 480 content on a 320 x 568 screen takes 1,
    // not 1.18, leaving 44 points above and below.
    if (config.scaleMode == ScaleMode::Letterbox)
        scaleX = scaleY = std::min(scaleX, scaleY);
    float offsetX = (config.screenWidth - config.contentWidth * scaleX) / 2;
    float offsetY = (config.screenHeight - config.contentHeight * scaleY) / 2;

    ScreenMapping mapping;
    mapping.toPixels = {scaleX * pixelsPerPoint, scaleY * pixelsPerPoint, offsetX * pixelsPerPoint,
                        offsetY * pixelsPerPoint};
    mapping.contentPixels = mapping.toPixels.apply(Box{0, 0, config.contentWidth, config.contentHeight});
    mapping.pixelWidth = static_cast<int>(std::lround(config.screenWidth * pixelsPerPoint));
    mapping.pixelHeight = static_cast<int>(std::lround(config.screenHeight * pixelsPerPoint));
    return mapping;
}

} // namespace wk
