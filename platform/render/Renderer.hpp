#pragma once

#include "platform/display/DisplayConfig.hpp"
#include "platform/display/Group.hpp"

#include <filesystem>

namespace wk {

class InputDispatcher;

// Draws the display list to a window or a headless surface, with the same code for both.
class Renderer {
public:
    virtual ~Renderer() = default;

    // Takes pending window input into the dispatcher; false once the user has closed the window.
    virtual bool pumpEvents(InputDispatcher& input) = 0;
    // Sleeps until window input arrives, wake() is called or timeoutMs pass; the input is left for
    // pumpEvents. False at once when there is no window to wait on.
    virtual bool waitForInput(double timeoutMs) = 0;
    // Ends a waitForInput under way, or the next one, early; may be called from any thread.
    virtual void wake() {}
    // Draws the stage, then the overlay (native controls) above it, then the status bar.
    virtual void render(const Group& stage, const Group& overlay) = 0;
    // The last rendered frame as a PNG.
    virtual bool screenshot(const std::filesystem::path& png) = 0;
    // One object drawn alone into a w x h point picture, saved as a JPEG.
    virtual bool capture(const DisplayObject& object, int width, int height, const std::filesystem::path& jpeg) = 0;
};

} // namespace wk
