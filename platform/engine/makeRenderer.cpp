/*
 * Builds an SDL renderer from the engine's display, fonts and images, and gives it out only once
 * it reports itself ready.
 */
#include "platform/engine/makeRenderer.hpp"

#include "platform/engine/Engine.hpp"
#include "platform/render/SdlRenderer.hpp"

namespace wk {

std::unique_ptr<Renderer> makeRenderer(RenderTarget target, Engine& engine)
{
    auto renderer = std::make_unique<SdlRenderer>(target, engine.display(), engine.fonts(), engine.images());
    if (!renderer->isReady())
        return nullptr;
    return renderer;
}

} // namespace wk
