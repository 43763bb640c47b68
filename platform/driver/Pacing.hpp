#pragma once

#include <functional>

namespace wk {

class Engine;

// How a scripted run spends the time between frames on a virtual clock. Free: frames come as fast as they
// are made, for tests whose every answer is virtual. RealTime: frames come no faster than the wall clock and
// the wait goes to transfers and other threads, so a real service answers within a limit counted on the
// engine's clock, while a busy machine only makes the run slower, never different: every gesture and
// glide sees the same frame times on any machine. On a real clock the engine paces itself either way.
enum class Pace { Free, RealTime };

// Runs frames until `done` holds or limitMs of the engine's clock have passed; false when the limit came first.
bool runFrames(Engine& engine, const std::function<bool()>& done, double limitMs, Pace pace);

} // namespace wk
