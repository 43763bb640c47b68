/*
 * Maps a model's name to its scaling, screen size, stage offset and status bar, and gathers the
 * first two into the platform's display configuration. Names are compared exactly, and an
 * unmatched one falls through to the last return.
 */
#include "app/DisplayConfiguration.hpp"

namespace wk {

ScaleMode scaleModeFor(const std::string& model)
{
    return model == "iPhone" || model == "iPod touch" ? ScaleMode::Letterbox : ScaleMode::ZoomStretch;
}

Size screenSizeFor(const std::string& model)
{
    if (model == "iPad")
        return {384, 512};
    if (model == "Kindle Fire")
        return {300, 512};
    return {320, 480};
}

float stageOffsetFor(const std::string& model) { return model == "Kindle Fire" ? -20.0f : 0.0f; }

StatusBarStyle statusBarFor(const std::string& model)
{
    return model == "Kindle Fire" ? StatusBarStyle::Hidden : StatusBarStyle::Dark;
}

DisplayConfig displayConfigurationFor(const std::string& model, int windowScale)
{
    DisplayConfig config;
    // The layout size is the same for every model. On an iPad's 384 x 512 screen it is stretched
    // 1.2 times across but only about 1.07 times down.
    config.contentWidth = 320;
    config.contentHeight = 480;
    config.scaleMode = scaleModeFor(model);
    config.windowScale = windowScale;
    Size screen = screenSizeFor(model);
    config.screenWidth = screen.width;
    config.screenHeight = screen.height;
    config.framesPerSecond = 60;
    return config;
}

} // namespace wk
