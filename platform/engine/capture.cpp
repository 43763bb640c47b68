/*
 * Draws one object to a JPEG with the engine's own renderer, or with a headless one that lives
 * only for this call.
 */
#include "platform/engine/capture.hpp"

#include "platform/engine/Engine.hpp"
#include "platform/engine/makeRenderer.hpp"

namespace wk {

bool capture(Engine& engine, const DisplayObject& object, int width, int height, const std::filesystem::path& jpeg)
{
    if (Renderer* renderer = engine.renderer())
        return renderer->capture(object, width, height, jpeg);
    auto headless = makeRenderer(RenderTarget::Headless, engine);
    return headless && headless->capture(object, width, height, jpeg);
}

} // namespace wk
