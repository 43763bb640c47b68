#pragma once

#include "platform/render/RenderTarget.hpp"
#include "platform/render/Renderer.hpp"

#include <memory>

namespace wk {

class Engine;

// The renderer for the engine's display: engine.setRenderer(makeRenderer(RenderTarget::Headless, engine)).
// Null when a window was asked for and none can be opened (no display); the reason went to stderr.
std::unique_ptr<Renderer> makeRenderer(RenderTarget target, Engine& engine);

} // namespace wk
