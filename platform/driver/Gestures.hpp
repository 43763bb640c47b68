#pragma once

#include "platform/display/Geometry.hpp"
#include "platform/driver/Pacing.hpp"

namespace wk {

class Engine;

// What a finger does, played into the engine's input with frames in between. On a virtual clock each move
// lands at the same frame time on any machine; on the real clock a busy machine shifts them, and with them
// the speed a list is flung at.

// Runs frames for `ms` of the engine's clock.
void runFor(Engine& engine, double ms, Pace pace = Pace::Free);
void tapAt(Engine& engine, Point point, Pace pace = Pace::Free);
// Presses at `from`, moves to `to` evenly over durationMs, one move a frame, and lifts there.
void drag(Engine& engine, Point from, Point to, double durationMs, Pace pace = Pace::Free);

} // namespace wk
