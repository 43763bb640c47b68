#pragma once

#include "platform/display/Geometry.hpp"

namespace wk {

class Engine;

// What a finger does, played into the engine's input with frames in between, on whichever clock the
// engine has (paced in real time on the real clock).

// Runs frames for `ms` of the engine's clock.
void runFor(Engine& engine, double ms);
void tapAt(Engine& engine, Point point);
// Presses at `from`, moves to `to` evenly over durationMs, one move a frame, and lifts there.
void drag(Engine& engine, Point from, Point to, double durationMs);

} // namespace wk
