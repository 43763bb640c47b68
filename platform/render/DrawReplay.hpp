#pragma once

#include "platform/render/DrawCommand.hpp"

struct SDL_Renderer;

namespace wk {

// Draws a frame's list one SDL call per command, in order: what the software renderer makes of it is the
// picture screenshots and tests compare, pixel for pixel.
void drawEachCommand(SDL_Renderer* renderer, const DrawList& commands);

} // namespace wk
