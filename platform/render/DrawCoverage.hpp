#pragma once

#include "platform/render/DrawCommand.hpp"

#include <SDL2/SDL_rect.h>

namespace wk {

// Which pixels a recorded command touches, and which it hides: what lets a frame leave out drawing that
// cannot show.

// The pixels the command can change: its destination within its clip; empty when it changes none.
SDL_Rect coveredBy(const DrawCommand& command);

// Every pixel the command covers ends up the command's own, whatever was under it: a fill at full opacity,
// or a copy that does not blend.
bool hidesWhatIsUnder(const DrawCommand& command);

// The part of clip outside cover, where that part is a rectangle (cover reaches across the clip from one
// of its edges, or covers it whole); the clip itself otherwise.
SDL_Rect clipOutside(const SDL_Rect& clip, const SDL_Rect& cover);

} // namespace wk
